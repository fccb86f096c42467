#include "ZentrixFrame/Files/ZT_FileView.h"

#include "ZentrixFrame/ZT_Log.h"

#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>

namespace fs = boost::filesystem;

namespace ZT_FileView::FileMap {

std::unique_ptr<Buffer::Impl> Impl::load(const std::string& path) {
    std::unique_ptr<Impl> view(new Impl());
    try {
        // Opening a FIFO for reading waits for a writer, possibly forever;
        // nothing but a regular file can be mapped anyway.
        boost::system::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (ec) throw fs::filesystem_error("boost::filesystem::status", path, ec);
        if (!fs::is_regular_file(st)) throw std::runtime_error("not a regular file");
        view->m_mapping.open(path);
        if (!view->m_mapping.is_open() || view->m_mapping.data() == nullptr) {
            ZT_STD::printv(
                "%s", fmt::format(
                          "ERROR: FileMap::Impl::load {} failed - is_open() returned false.", path)
                          .c_str());
            return nullptr;
        }
    } catch (const std::exception& e) {
        ZT_STD::printv(
            "%s",
            fmt::format("ERROR: FileMap::Impl::load {} failed - {}.", path, e.what()).c_str());
        return nullptr;
    }
    return view;
}

const std::uint8_t* Impl::data() const {
    return reinterpret_cast<const std::uint8_t*>(m_mapping.data());
}

std::uint64_t Impl::size() const {
    return m_mapping.size();
}

}  // namespace ZT_FileView::FileMap
