// Finding PBXs on a LAN made inside the test's own network namespace: simulated PBXs, a
// router, devices that answer badly, late or always, through the PBX client's FindServersOnLan
// on miniupnpc. Every search and answer stays inside the namespace.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LanDevices.h"
#include "PbxSimulator.h"
#include "TestNetns.h"
#include "app/Log.h"
#include "app/Texts.h"
#include "common/TestEnv.h"
#include "pbx/Tpbx.h"
#include "pbx/discovery/FindServers.h"
#include "pbx/discovery/MiniupnpcClient.h"

namespace korvi {
namespace {

using namespace std::chrono_literals;
using sim::SsdpAnswer;
using sim::SsdpDevice;
using sim::SsdpResponder;

// The shortest wait miniupnpc keeps (it raises shorter ones to a second); answers on loopback
// come within milliseconds.
constexpr auto kWait = 1000ms;

class LanDiscoveryTest : public testing::Test {
protected:
    void SetUp() override {
        KORVI_SKIP_WITHOUT_NETNS();
        SetLogsFolder(test::MakeTempDir("logs"));
        SetDetailedLogging(true);
        std::string error;
        ASSERT_TRUE(m_web.Start(error)) << error;
        m_pbx.SetDiscoveryWait(kWait);
    }
    void TearDown() override { SetDetailedLogging(false); }

    SsdpResponder& Add(std::unique_ptr<SsdpResponder> device,
                       std::chrono::milliseconds delay = 0ms) {
        device->SetDelay(delay);
        std::string error;
        EXPECT_TRUE(device->Start(error)) << error;
        m_devices.push_back(std::move(device));
        return *m_devices.back();
    }

    // A device of the given type whose description is served at /<name>.xml.
    SsdpDevice Described(const std::string& name, const std::string& type,
                         const std::string& presentationUrl) {
        SsdpDevice device{"uuid:" + name, type, m_web.Url("/" + name + ".xml")};
        m_web.Put("/" + name + ".xml", test::DescriptionXml(type, device.udn, presentationUrl));
        return device;
    }

    sim::PbxSimulator& StartSimulator(const std::string& host) {
        sim::SimOptions options;
        options.host = host;
        options.ssdp = true;
        m_simulators.push_back(std::make_unique<sim::PbxSimulator>(options));
        std::string error;
        EXPECT_TRUE(m_simulators.back()->Start(error)) << error;
        return *m_simulators.back();
    }

    int Find(std::string& text) {
        Result found = m_pbx.FindServersOnLan();
        text = std::move(found.text);
        return found.code;
    }

    static std::string Log() { return test::ReadFile(DetailedLogFilePath()); }

    NullProgress m_progress;
    Tpbx m_pbx{m_progress};
    test::DescriptionServer m_web;
    std::vector<std::unique_ptr<SsdpResponder>> m_devices;
    std::vector<std::unique_ptr<sim::PbxSimulator>> m_simulators;
};

TEST_F(LanDiscoveryTest, NoDeviceAnswers_NoneFound) {
    std::string text;
    EXPECT_EQ(Find(text), 0);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(m_pbx.serverList.empty());
    EXPECT_EQ(m_pbx.numServers, 0);
    EXPECT_NE(Log().find("LOG: PBX: FindServersOnLan Success: num_servers 0 "), std::string::npos);
}

TEST_F(LanDiscoveryTest, OneSimulatedPbx_ListedByItsHost) {
    StartSimulator("127.0.0.2");
    std::string text;
    EXPECT_EQ(Find(text), 0);
    EXPECT_EQ(m_pbx.serverList, std::vector<std::string>{"http://127.0.0.2"});
    EXPECT_EQ(m_pbx.numServers, 1);
    EXPECT_NE(Log().find("LOG: PBX: FindServersOnLan Success: num_servers 1 "), std::string::npos);
}

TEST_F(LanDiscoveryTest, TwoPbxsAmongARouterAndOtherDevices_OnlyThePbxsInAnswerOrder) {
    // A home router, and a TV that answers every search whatever was asked for.
    SsdpResponder& router =
        Add(test::WellBehavedDevice(Described("router", test::kRouterType, "http://10.0.0.1/")));
    Add(test::PromiscuousDevice(Described("tv", test::kRendererType, "http://10.0.0.30/")));
    // The second PBX answers first; the first answers each search three times over, as for an
    // all-devices search, and is still one PBX.
    const SsdpDevice late = Described("pbx-a", test::kPbxType, "http://10.20.0.5:8080/admin");
    Add(test::RawAnswers(sim::SsdpAnswers(late, {"ssdp:all", 1})), 100ms);
    Add(test::WellBehavedDevice(Described("pbx-b", test::kPbxType, "http://pbx-b.office.lan/")));

    std::string text;
    EXPECT_EQ(Find(text), 0);
    EXPECT_EQ(m_pbx.serverList,
              (std::vector<std::string>{"http://pbx-b.office.lan", "http://10.20.0.5"}));
    EXPECT_EQ(m_pbx.numServers, 2);
    EXPECT_EQ(router.SearchCount() > 0, true);  // it heard the search, and kept quiet
    EXPECT_NE(Log().find("describes no PBX (" + std::string(test::kRendererType) + ")"),
              std::string::npos);
}

TEST_F(LanDiscoveryTest, MalformedAnswersAndDescriptions_SkippedAndTheRealPbxFound) {
    StartSimulator("127.0.0.2");
    auto answer = [](const std::string& location) {
        return SsdpAnswer(test::kPbxType, "uuid:bad::" + location, location);
    };
    auto pbxWithPresentation = [this](const std::string& name, const std::string& url) {
        m_web.Put("/" + name + ".xml", test::DescriptionXml(test::kPbxType, "uuid:" + name, url));
        return m_web.Url("/" + name + ".xml");
    };
    m_web.Put("/not-xml.xml",
              "<root><device><deviceType>" + std::string(test::kPbxType) + "</deviceType></root>");
    m_web.Put("/huge.xml", std::string(300 * 1024, ' '));
    Add(test::RawAnswers({
        "not an answer at all",
        std::string("\0\x01\xff HTTP/1.1 200 OK\0\r\n\r\n", 20),
        "HTTP/1.1 200 OK\r\nST: " + std::string(test::kPbxType) + "\r\nUSN: uuid:x\r\n\r\n",
        "HTTP/1.1 200 OK\r\nLOCATION:\r\nST: " + std::string(test::kPbxType) +
            "\r\nUSN: uuid:y\r\n\r\n",
        answer("file:///etc/passwd"),
        answer("http://127.0.0.1:1/description.xml"),
        answer(m_web.Url("/missing.xml")),
        answer(m_web.Url("/not-xml.xml")),
        answer(m_web.Url("/huge.xml")),
        answer(pbxWithPresentation("user", "http://admin:1234@10.0.0.9/")),
        answer(pbxWithPresentation("script", "javascript:alert(1)")),
        answer(pbxWithPresentation("ftp", "ftp://10.0.0.9/")),
        answer(pbxWithPresentation("star", "http://a*b.lan/")),
        answer(pbxWithPresentation("newline", "http://10.0.0.9&#10;ERR: forged/")),
    }));

    std::string text;
    EXPECT_EQ(Find(text), 0);
    EXPECT_EQ(m_pbx.serverList, std::vector<std::string>{"http://127.0.0.2"});
    const std::string log = Log();
    for (const char* line : {
             "skipped an answer whose description is at 'file:///etc/passwd'",
             "skipped an answer whose description is at ''",
             "missing.xml: HTTP status 404",
             "not-xml.xml is not XML: Error parsing Start-end tags mismatch",
             "huge.xml: description larger than 262144 bytes",
             "'http://admin:1234@10.0.0.9/' names a user",
             "'javascript:alert(1)' is not an http or https address",
             "'ftp://10.0.0.9/' is not an http or https address",
             "'http://a*b.lan/' is not a host name or address",
             "'http://10.0.0.9?ERR: forged/' holds control characters",
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("\nERR: forged"), std::string::npos) << log;
}

TEST_F(LanDiscoveryTest, HundredPbxsWithLongNames_AllListedInOrder) {
    std::vector<std::string> answers;
    std::vector<std::string> expected;
    std::size_t entryBytes = 0;
    for (int i = 0; i < 100; ++i) {
        const std::string host = "pbx-" + std::to_string(1000 + i) +
                                 "-at-the-far-end-of-the-corridor.branch-office.korvi-test.lan";
        const SsdpDevice pbx =
            Described("pbx" + std::to_string(i), test::kPbxType, "http://" + host + "/");
        answers.push_back(
            SsdpAnswer(pbx.deviceType, pbx.udn + "::" + pbx.deviceType, pbx.location));
        expected.push_back("http://" + host);
        entryBytes += host.size() + 1;
    }
    ASSERT_GT(entryBytes, 1024u);
    Add(test::RawAnswers(answers));

    std::string text;
    EXPECT_EQ(Find(text), 0) << text;
    EXPECT_EQ(m_pbx.serverList, expected);
    EXPECT_EQ(m_pbx.numServers, 100);

    // A list longer than the library may hold is cut at a whole entry, and the log says so.
    MiniupnpcOptions options;
    options.maxEntryBytes = 1024;
    MiniupnpcClient small(options);
    const FoundServers found = FindServers(small, kWait);
    const int fits = static_cast<int>(1024 / (expected[0].size() - 7 + 1));
    EXPECT_EQ(found.numServers, fits);
    EXPECT_EQ(found.entries, fits);
    EXPECT_EQ(found.serverList,
              std::vector<std::string>(expected.begin(), expected.begin() + fits));
    EXPECT_NE(Log().find("ERR: PBX: FindServers: list cut short at 1024 bytes: " +
                         std::to_string(100 - fits) + " more PBXs left out"),
              std::string::npos);
}

TEST_F(LanDiscoveryTest, AnswerAfterTheWait_NotListed) {
    StartSimulator("127.0.0.2");
    SsdpResponder& late =
        Add(test::WellBehavedDevice(Described("late", test::kPbxType, "http://10.0.0.77/")),
            kWait + 2s);
    std::string text;
    EXPECT_EQ(Find(text), 0);
    EXPECT_EQ(m_pbx.serverList, std::vector<std::string>{"http://127.0.0.2"});
    EXPECT_GE(late.SearchCount(), 1u);  // it was asked, and answered too late
}

}  // namespace
}  // namespace korvi
