// Values from users end up in queries and form bodies: none may end its field or smuggle in
// another one, and no message may show a password or token carried in an address.
#include "net/UrlText.h"

#include <gtest/gtest.h>

namespace korvi::net {
namespace {

TEST(UrlTextTest, PercentEncode_KeepsOnlyUnreservedBytes) {
    EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(PercentEncode("a&b=c d+e%f/g?h#i"), "a%26b%3Dc%20d%2Be%25f%2Fg%3Fh%23i");
    EXPECT_EQ(PercentEncode("anna@gmail.com"), "anna%40gmail.com");
    // UTF-8 byte by byte, upper-case digits.
    EXPECT_EQ(PercentEncode("\xC3\xA4\xFF"), "%C3%A4%FF");
    EXPECT_EQ(PercentEncode(std::string("a\0b", 3)), "a%00b");
}

TEST(UrlTextTest, FormEncode_EncodesNamesAndValues) {
    EXPECT_EQ(FormEncode({{"Email", "a@b.c"}, {"Passwd", "p&ss=1 2"}, {"x y", ""}}),
              "Email=a%40b.c&Passwd=p%26ss%3D1%202&x%20y=");
    EXPECT_EQ(FormEncode({}), "");
}

TEST(UrlTextTest, PercentDecode_UndoesEncodingAndRefusesBrokenEscapes) {
    std::string out = "unchanged";
    EXPECT_TRUE(PercentDecode("a%26b%3d%C3%A4+c", out));
    EXPECT_EQ(out, "a&b=\xC3\xA4+c");
    for (const char* bad : {"%", "%4", "abc%", "%G1", "%1G"}) {
        out = "unchanged";
        EXPECT_FALSE(PercentDecode(bad, out)) << bad;
        EXPECT_EQ(out, "unchanged") << bad;
    }
}

TEST(UrlTextTest, UrlForMessages_LeavesOutUserPasswordQueryAndFragment) {
    struct Case {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"https://host.test/accounts/ClientLogin?Email=a&Passwd=secret",
         "https://host.test/accounts/ClientLogin"},
        {"http://user:secret@127.0.0.1:8080/a/b#frag", "http://127.0.0.1:8080/a/b"},
        {"https://user:p@ss@host.test?x=secret", "https://host.test"},
        {"https://[::1]:443/path", "https://[::1]:443/path"},
        {"no-scheme/path?q=secret", "no-scheme/path"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlForMessages(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace korvi::net
