// The microtuning client; see the header.
#include "ObjectLibrary/ZT_MTSClient.h"

#include <cmath>

ZT_MTSClient::ZT_MTSClient() : ZT_MTSClient(ZT_MTSMaster::shared()) {}

ZT_MTSClient::ZT_MTSClient(ZT_MTSMaster& master) : m_master(master) {
    for (int key = 0; key < ZT_MTSMaster::kKeys; ++key)
        m_reference[key] = 440.0 * std::exp2((key - 69) / 12.0);
    m_master.registerClient();
}

ZT_MTSClient::~ZT_MTSClient() {
    m_master.deregisterClient();
}

bool ZT_MTSClient::isRetuning() const {
    return m_master.tuningTable() != nullptr && m_master.hasMaster();
}

double ZT_MTSClient::retuningInSemitones(int key, int channel) const {
    if (key < 0 || key >= ZT_MTSMaster::kKeys || !isRetuning()) return 0.0;
    const double* table = m_master.tuningTable();
    if (m_master.useMultiChannelTuning(channel)) {
        if (const double* own = m_master.channelTuningTable(channel)) table = own;
    }
    const double frequency = table[key];
    // Outside code: a zero, negative or non-finite value would turn the
    // pitch into NaN or infinity and silence or blow up the voice.
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return 0.0;
    return 12.0 * std::log2(frequency / m_reference[key]);
}
