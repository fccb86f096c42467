// A plug-in shares standard output and standard error with its host, which
// may show them to the user: the engine's error and diagnostic paths write
// to the log only. Each case runs with a log file (the message is there,
// standard output stays empty) and as a release build runs by default (no
// log file, standard error closed: neither stream gets anything).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_Object.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/TestEngine.h"

namespace {

// Takes ZT_LOG_STDERR out of the environment (it would open standard error
// whatever the build says) and puts it back.
class QuietWithoutLogVariable {
public:
    QuietWithoutLogVariable() {
        const char* value = std::getenv(ZT_STD::kLogToStandardErrorVariable);
        m_had = value != nullptr;
        if (m_had) m_value = value;
        unsetenv(ZT_STD::kLogToStandardErrorVariable);
    }
    ~QuietWithoutLogVariable() {
        if (m_had) setenv(ZT_STD::kLogToStandardErrorVariable, m_value.c_str(), 1);
    }

private:
    bool m_had = false;
    std::string m_value;
};

struct QuietCase {
    const char* what;
    std::function<void()> action;
    const char* logged;
};

}  // namespace

TEST(QuietOutput, ErrorPathsWriteToTheLogAndNothingToTheHostsOutput) {
    ZT_Test::TestEngine e;
    e.add(new ZT_Test::FakeModule(&e.audioMan, "LFO1: LFO1", 20, 40));
    e.engage();
    const std::vector<QuietCase> cases = {
        {"a malformed precision in a format",
         [] {
             char buffer[16];
             ZT_STD::sprintv(buffer, "a%.xb");
         },
         "format mismatch error\n"},
        {"a setting asked for without a receiver", [&] { e.core->createSetting(nullptr, nullptr); },
         "ZT_ParaMan::createSetting: inParamReportProc is NULL!\n"},
        {"the diagnostics message",
         [&] { e.audioMan.sendMessage(ZT_TYPE_AudioObject, ZT_Message_Diagnostics, 0, nullptr); },
         "DataDiagnostics Object LFO1: LFO1:\n"},
        {"an object table that has to grow",
         [] {
             ZT_ObjectHost host;
             std::vector<std::unique_ptr<ZT_Object>> objects;
             for (int i = 0; i < 257; ++i) objects.push_back(std::make_unique<ZT_Object>(&host));
         },
         "Number of Objects exceeded 256. Please increase initial size in ZT_Host!\n"},
    };
    QuietWithoutLogVariable noVariable;
    for (const QuietCase& c : cases) {
        {
            ZT_Test::LogCapture log;
            testing::internal::CaptureStdout();
            c.action();
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.what << ":\n"
                                                                    << log.text();
        }
        ZT_Test::ScopedHome home;  // no log file on its desktop
        ZT_STD::detail::resetLogForTesting();
        ZT_STD::setStandardErrorLog(false);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        c.action();
        const std::string error = testing::internal::GetCapturedStderr();
        const std::string output = testing::internal::GetCapturedStdout();
        ZT_STD::detail::resetLogForTesting();
        EXPECT_EQ(output, "") << c.what;
        EXPECT_EQ(error, "") << c.what;
    }
}
