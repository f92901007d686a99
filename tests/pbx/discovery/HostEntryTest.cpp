// What an answer from the network may name as a PBX's address, and what is refused.
#include "pbx/discovery/HostEntry.h"

#include <string>

#include <gtest/gtest.h>

namespace korvi {
namespace {

struct EntryCase {
    const char* name;
    std::string entry;
    HostProblem problem;
};

const std::string kLabel63(63, 'a');

const EntryCase kEntryCases[] = {
    {"Ipv4_IsHost", "192.168.1.250", HostProblem::kNone},
    {"Ipv4WithPort_IsHost", "192.168.1.250:5002", HostProblem::kNone},
    {"DnsName_IsHost", "pbx-1.Office.lan", HostProblem::kNone},
    {"SingleLabel_IsHost", "ippbx", HostProblem::kNone},
    {"Ipv6InBrackets_IsHost", "[fe80::1]", HostProblem::kNone},
    {"Ipv6WithPort_IsHost", "[2001:db8::5]:8080", HostProblem::kNone},
    {"LongestName_IsHost", kLabel63 + "." + kLabel63 + "." + kLabel63 + "." + std::string(61, 'b'),
     HostProblem::kNone},
    {"Empty_Refused", "", HostProblem::kEmpty},
    {"OnlyPort_Refused", ":5002", HostProblem::kEmpty},
    {"NameOver253_TooLong", kLabel63 + "." + kLabel63 + "." + kLabel63 + "." + std::string(62, 'b'),
     HostProblem::kTooLong},
    {"LineBreak_Refused", "10.0.0.1\r\nSet-Cookie: x", HostProblem::kControlCharacter},
    {"Delete_Refused", "pbx\x7f.lan", HostProblem::kControlCharacter},
    {"Url_Refused", "http://10.0.0.1", HostProblem::kScheme},
    {"UserInfo_Refused", "admin:1234@10.0.0.1", HostProblem::kUserInfo},
    {"Path_Refused", "10.0.0.1/admin", HostProblem::kPath},
    {"Query_Refused", "10.0.0.1?pin=1", HostProblem::kPath},
    {"Fragment_Refused", "10.0.0.1#x", HostProblem::kPath},
    {"Backslash_Refused", "10.0.0.1\\x", HostProblem::kPath},
    {"PortZero_Refused", "10.0.0.1:0", HostProblem::kBadPort},
    {"PortTooLarge_Refused", "10.0.0.1:65536", HostProblem::kBadPort},
    {"EmptyPort_Refused", "10.0.0.1:", HostProblem::kBadPort},
    {"PortWithLetters_Refused", "10.0.0.1:50a", HostProblem::kBadPort},
    {"Ipv6WithoutBrackets_Refused", "fe80::1", HostProblem::kBadHost},
    {"Ipv6WithZone_Refused", "[fe80::1%eth0]", HostProblem::kBadHost},
    {"BadIpv4_Refused", "300.1.1.1", HostProblem::kBadHost},
    {"ShortIpv4_Refused", "10.1.1", HostProblem::kBadHost},
    {"NumericLastLabel_Refused", "pbx.123", HostProblem::kBadHost},
    {"Blank_Refused", "my pbx", HostProblem::kBadHost},
    {"Underscore_Refused", "my_pbx", HostProblem::kBadHost},
    {"LeadingHyphen_Refused", "-pbx", HostProblem::kBadHost},
    {"EmptyLabel_Refused", "pbx..lan", HostProblem::kBadHost},
    {"TrailingDot_Refused", "pbx.lan.", HostProblem::kBadHost},
    {"Label64_Refused", std::string(64, 'a') + ".lan", HostProblem::kBadHost},
    {"NonAscii_Refused", "t\xc3\xa9l\xc3\xa9phone", HostProblem::kBadHost},
    {"Asterisk_Refused", "a*b", HostProblem::kBadHost},
};

class HostEntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(HostEntryTest, CheckHostEntry) {
    EXPECT_EQ(CheckHostEntry(GetParam().entry), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Entries, HostEntryTest, testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct UrlCase {
    const char* name;
    const char* url;
    HostProblem problem;
    const char* host;
};

const UrlCase kUrlCases[] = {
    {"PathAndPortLeftOut", "http://10.0.0.5:8080/admin/index.html", HostProblem::kNone, "10.0.0.5"},
    {"HttpsAnyCase", "HTTPS://pbx.office.lan", HostProblem::kNone, "pbx.office.lan"},
    {"QueryLeftOut", "http://pbx.lan?x=1", HostProblem::kNone, "pbx.lan"},
    {"Ipv6KeepsBrackets", "http://[fe80::2]:80/", HostProblem::kNone, "[fe80::2]"},
    {"EmptyPort", "http://10.0.0.5:/", HostProblem::kNone, "10.0.0.5"},
    {"UserInfo_Refused", "http://admin:secret@10.0.0.5/", HostProblem::kUserInfo, ""},
    {"OtherScheme_Refused", "ftp://10.0.0.5/", HostProblem::kScheme, ""},
    {"NoScheme_Refused", "10.0.0.5/", HostProblem::kScheme, ""},
    {"Script_Refused", "javascript:alert(1)", HostProblem::kScheme, ""},
    {"NoHost_Refused", "http:///index.html", HostProblem::kEmpty, ""},
    {"BadPort_Refused", "http://10.0.0.5:99999/", HostProblem::kBadPort, ""},
    {"AsteriskInHost_Refused", "http://a*b.lan/", HostProblem::kBadHost, ""},
    {"ControlCharacter_Refused", "http://pbx.lan\n/", HostProblem::kControlCharacter, ""},
};

class HostOfHttpUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(HostOfHttpUrlTest, HostOfHttpUrl) {
    std::string host = "unchanged";
    EXPECT_EQ(HostOfHttpUrl(GetParam().url, host), GetParam().problem);
    EXPECT_EQ(host, GetParam().problem == HostProblem::kNone ? GetParam().host : "unchanged");
}

INSTANTIATE_TEST_SUITE_P(Urls, HostOfHttpUrlTest, testing::ValuesIn(kUrlCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvi
