// The HTTP layer against a raw server on loopback that records each request byte for byte and
// gives the answers a test asks for, odd ones included.
#include "net/CurlTransport.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "net/RawHttpServer.h"

namespace korvi::net {
namespace {

using test::RawAnswer;
using test::RawHttpServer;
using test::RawRequest;

std::string Answer(int status, const std::string& reason, const std::string& headers,
                   const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The request head's header lines, lower-cased names, for order and presence checks.
std::vector<std::string> HeaderLines(const std::string& head) {
    std::vector<std::string> lines;
    std::size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
        const std::size_t next = head.find("\r\n", pos + 2);
        lines.push_back(
            head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2));
        pos = next;
    }
    return lines;
}

bool HasHeaderNamed(const std::string& head, std::string name) {
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto line : HeaderLines(head)) {
        for (auto& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (line.starts_with(name + ":")) return true;
    }
    return false;
}

// A request without extra headers.
HttpRequest Req(std::string method, std::string url, std::string body = "", long timeoutMs = 5000) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    request.timeoutMs = timeoutMs;
    return request;
}

struct MethodCase {
    const char* name;
    const char* method;
    const char* body;
    bool bodySent;  // a Content-Length goes with it
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

class MethodTest : public testing::TestWithParam<MethodCase> {};

TEST_P(MethodTest, RequestArrivesAsGiven_AnswerHeadersAreRead) {
    const MethodCase& c = GetParam();
    RawHttpServer server([](const RawRequest&) {
        return RawAnswer{RawAnswer::kSend,
                         Answer(201, "Created",
                                "Location: http://127.0.0.1/feeds/full/1\r\n"
                                "ETag: \"Q1.\"\r\nX-Folded: a\r\n b\r\n",
                                "<entry/>"),
                         0};
    });
    ASSERT_GT(server.port(), 0);
    CurlTransport transport;
    HttpRequest request;
    request.method = c.method;
    request.url = server.url() + "/feeds/full?max-results=2&group=g%2F1";
    request.headers = {{"GData-Version", "3.0"}, {"If-Match", "*"}};
    if (c.bodySent) request.headers.push_back({"Content-Type", "application/atom+xml"});
    request.body = c.body;
    request.timeoutMs = 5000;

    const HttpResponse response = transport.Send(request);

    ASSERT_TRUE(response.Completed()) << response.error;
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "<entry/>");
    EXPECT_EQ(response.Header("location"), "http://127.0.0.1/feeds/full/1");
    EXPECT_EQ(response.Header("ETAG"), "\"Q1.\"");
    EXPECT_EQ(response.Header("X-Folded"), "a b");
    EXPECT_EQ(response.Header("Content-Location"), std::nullopt);

    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    const RawRequest& got = received[0];
    EXPECT_TRUE(got.head.starts_with(std::string(c.method) +
                                     " /feeds/full?max-results=2&group=g%2F1 HTTP/1.1\r\n"))
        << got.head;
    EXPECT_EQ(got.body, c.body);
    const auto lines = HeaderLines(got.head);
    const auto version = std::find(lines.begin(), lines.end(), "GData-Version: 3.0");
    const auto ifMatch = std::find(lines.begin(), lines.end(), "If-Match: *");
    ASSERT_NE(version, lines.end()) << got.head;
    EXPECT_LT(version, ifMatch) << "extra headers keep their order";
    EXPECT_FALSE(HasHeaderNamed(got.head, "Expect")) << got.head;
    EXPECT_EQ(HasHeaderNamed(got.head, "Content-Type"), c.bodySent) << got.head;
    EXPECT_EQ(HasHeaderNamed(got.head, "Content-Length"), std::string(c.method) != "GET")
        << got.head;
}

const MethodCase kMethods[] = {
    {"Get", "GET", "", false},
    {"PostWithBody", "POST", "<entry>\xC2\xA3</entry>", true},
    {"PostEmpty_SendsZeroLength", "POST", "", false},
    {"Put", "PUT", "<entry/>", true},
    {"Delete", "DELETE", "", false},
    {"Propfind", "PROPFIND", "<propfind xmlns=\"DAV:\"/>", true},
    {"Report", "REPORT", "<addressbook-multiget/>", true},
};
INSTANTIATE_TEST_SUITE_P(Methods, MethodTest, testing::ValuesIn(kMethods),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CurlTransportTest, ErrorStatuses_AreCompletedExchangesWithTheirBodies) {
    int status = 0;
    RawHttpServer server([&status](const RawRequest&) {
        return RawAnswer{RawAnswer::kSend,
                         Answer(status, "X", "Content-Type: text/html\r\n", "Mismatch: etags"), 0};
    });
    CurlTransport transport;
    for (int s : {400, 401, 403, 404, 412, 500}) {
        status = s;
        const HttpResponse response = transport.Send(Req("PUT", server.url() + "/e"));
        ASSERT_TRUE(response.Completed()) << response.error;
        EXPECT_EQ(response.status, s);
        EXPECT_EQ(response.body, "Mismatch: etags");
    }
    EXPECT_EQ(transport.ConnectionsOpened(), 1) << "one kept-alive connection";
}

TEST(CurlTransportTest, BasicAuth_IsSentAsAuthorizationHeader) {
    RawHttpServer server([](const RawRequest&) {
        return RawAnswer{RawAnswer::kSend, Answer(207, "Multi-Status", "", ""), 0};
    });
    CurlTransport transport;
    HttpRequest request = Req("PROPFIND", server.url() + "/alice/");
    request.basicAuth = BasicAuth{"alice", "secret"};
    ASSERT_TRUE(transport.Send(request).Completed());
    ASSERT_EQ(server.received().size(), 1u);
    const auto lines = HeaderLines(server.received()[0].head);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Authorization: Basic YWxpY2U6c2VjcmV0"),
              lines.end());
}

TEST(CurlTransportTest, HangingServer_TimesOutWithinItsBound) {
    RawHttpServer server([](const RawRequest&) { return RawAnswer{RawAnswer::kHang, "", 0}; });
    CurlTransport transport;
    const auto start = std::chrono::steady_clock::now();
    const HttpResponse response =
        transport.Send(Req("GET", server.url() + "/feed?token=secret", "", 80));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(response.Completed());
    EXPECT_NE(response.error.find("Timeout"), std::string::npos) << response.error;
    EXPECT_NE(response.error.find(server.url() + "/feed"), std::string::npos) << response.error;
    EXPECT_EQ(response.error.find("secret"), std::string::npos) << response.error;
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST(CurlTransportTest, AnswerAboveTheCap_IsRefused) {
    RawHttpServer server([](const RawRequest&) {
        // Announced size within the cap's reach only by its filler: the cap must stop it.
        std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n";
        return RawAnswer{RawAnswer::kSend, head, 2'000'000};
    });
    CurlTransportOptions options;
    options.maxBodyBytes = 100'000;
    CurlTransport transport(options);
    const HttpResponse response = transport.Send(Req("GET", server.url() + "/"));
    EXPECT_FALSE(response.Completed());
    EXPECT_NE(response.error.find("larger than 100000 bytes"), std::string::npos) << response.error;
    EXPECT_TRUE(response.body.empty());
}

TEST(CurlTransportTest, UnsafeRequests_AreRefusedBeforeAnythingIsSent) {
    RawHttpServer server([](const RawRequest&) {
        return RawAnswer{RawAnswer::kSend, Answer(200, "OK", "", ""), 0};
    });
    CurlTransport transport;
    const std::string url = server.url() + "/";
    auto withHeader = [&](std::string name, std::string value) {
        HttpRequest request = Req("GET", url);
        request.headers.push_back({std::move(name), std::move(value)});
        return request;
    };
    const HttpRequest refused[] = {
        withHeader("X-A", "1\r\nInjected: 2"),
        withHeader("Bad Name", "1"),
        Req("GET", url, "a body on a GET"),
        Req("GE T", url),
        Req("GET\r\nX", url),
        Req("GET", "ftp://127.0.0.1/"),
        Req("GET", "file:///etc/passwd"),
        Req("GET", url, "", 0),
    };
    for (const auto& request : refused) {
        const HttpResponse response = transport.Send(request);
        EXPECT_FALSE(response.Completed()) << request.method << " " << request.url;
        EXPECT_FALSE(response.error.empty());
    }
    EXPECT_EQ(server.requests(), 0);
}

TEST(CurlTransportTest, RefusedConnection_NamesTheAddressWithoutItsSecrets) {
    // Nothing listens on port 1 of loopback.
    CurlTransport transport;
    const HttpResponse response = transport.Send(
        Req("GET", "http://anna:pw-secret@127.0.0.1:1/accounts/ClientLogin?Passwd=pw-secret"));
    EXPECT_FALSE(response.Completed());
    EXPECT_NE(response.error.find("http://127.0.0.1:1/accounts/ClientLogin"), std::string::npos)
        << response.error;
    EXPECT_EQ(response.error.find("pw-secret"), std::string::npos) << response.error;
    EXPECT_EQ(response.error.find("anna"), std::string::npos) << response.error;
}

// A create sent twice makes two items: a POST whose kept-alive connection closes before the
// answer is reported, not silently sent again.
TEST(CurlTransportTest, PostOnAConnectionClosedBeforeTheAnswer_IsNotSentAgain) {
    RawHttpServer server([](const RawRequest& request) {
        if (request.head.starts_with("GET")) {
            return RawAnswer{RawAnswer::kSend, Answer(200, "OK", "", "feed"), 0};
        }
        return RawAnswer{RawAnswer::kSendAndClose, "", 0};
    });
    CurlTransport transport;
    ASSERT_TRUE(transport.Send(Req("GET", server.url() + "/")).Completed());
    const HttpResponse response = transport.Send(Req("POST", server.url() + "/", "<entry/>"));
    EXPECT_FALSE(response.Completed());
    EXPECT_NE(response.error.find("closed without a complete answer"), std::string::npos)
        << response.error;
    EXPECT_EQ(server.requests(), 2);
}

}  // namespace
}  // namespace korvi::net
