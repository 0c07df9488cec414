// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/ObjectRequest.h"

#include "web/PageRequest.h"

#include "RawServer.h"
#include "RequestTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace lumora {
namespace {

using namespace std::chrono_literals;
using test::ClosedPort;
using test::Eventually;
using test::HeaderLines;
using test::HttpReply;
using test::RawServer;
using test::Replaced;
using test::RequestBody;
using test::RequestLine;
using test::Since;
using test::Ticker;

const std::string kAgentLine = "User-Agent: QuilPlayer/QQ100200300";

RawServer::Handler Answer(std::string bytes, bool holdOpen = false, std::vector<RawServer::Piece> later = {}) {
    return [=](const std::string&, int) { return RawServer::Reply{bytes, holdOpen, later}; };
}

ObjectRequestArgs Limited(std::chrono::milliseconds limit = 3s) {
    ObjectRequestArgs args;
    args.limit = limit;
    return args;
}

// "/start" redirects to "/final", which answers with a body.
RawServer::Handler RedirectSite() {
    return [](const std::string& request, int) {
        if (RequestLine(request).find("/start") != std::string::npos)
            return RawServer::Reply{HttpReply("302 Found", {"Location: /final"}, "moved")};
        return RawServer::Reply{HttpReply("200 OK", {"X-Final: yes"}, "done")};
    };
}

TEST(ObjectRequest, PlainGetOnTheWire) {
    RawServer server(Answer(HttpReply("200 OK", {"Content-Type: text/plain"}, "the body")));
    const std::string port = std::to_string(server.Port());

    EXPECT_EQ(ObjectRequest(Text::Gbk(server.Url("/api/song?id=7")), Limited()), "the body");

    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0],
              "GET /api/song?id=7 HTTP/1.1\r\n"
              "Host: 127.0.0.1:" +
                  port +
                  "\r\n"
                  "Referer: http://127.0.0.1:" +
                  port + "\r\n" + kAgentLine + "\r\n\r\n");
}

TEST(ObjectRequest, HeadersMethodAndBody) {
    struct Case {
        std::string name;
        std::string path;
        ObjectRequestArgs args;
        std::string requestLine;
        // After the Host line; "ORIGIN" stands for the server's origin.
        std::vector<std::string> headers;
        std::string body;
    };
    auto args = [](std::string method, Text referer = {}, Text agent = {}, Text userKey = {}, Text cookie = {}) {
        ObjectRequestArgs a = Limited();
        a.method = Text::Gbk(method);
        a.referer = referer;
        a.userAgent = agent;
        a.userKey = userKey;
        a.cookie = cookie;
        return a;
    };
    const std::string form = "Content-Type: application/x-www-form-urlencoded";
    const std::vector<Case> cases = {
        {"every header given",
         "/a",
         args("", "http://ref.example/page", "TestAgent/1", "key-1", "a=1; b=2"),
         "GET /a HTTP/1.1",
         {"Referer: http://ref.example/page", "User-Agent: TestAgent/1", "User-Key: key-1", "Cookie: a=1; b=2"},
         ""},
        {"a POST with one ?",
         "/form?a=1&b=2",
         args("POST"),
         "POST /form HTTP/1.1",
         {"Referer: ORIGIN", kAgentLine, form, "Content-Length: 7"},
         "a=1&b=2"},
        {"the method in lower case",
         "/form?a=1",
         args("post"),
         "POST /form HTTP/1.1",
         {"Referer: ORIGIN", kAgentLine, form, "Content-Length: 3"},
         "a=1"},
        {"a POST with two ?",
         "/form?a=1?b=2",
         args("POST"),
         "POST /form?a=1?b=2 HTTP/1.1",
         {"Referer: ORIGIN", kAgentLine, "Content-Length: 0"},
         ""},
        {"a POST without ?",
         "/form",
         args("POST"),
         "POST /form HTTP/1.1",
         {"Referer: ORIGIN", kAgentLine, "Content-Length: 0"},
         ""},
        {"a GET keeps its query", "/q?a=1", args("GET"), "GET /q?a=1 HTTP/1.1", {"Referer: ORIGIN", kAgentLine}, ""},
        {"another verb", "/item/3", args("delete"), "DELETE /item/3 HTTP/1.1", {"Referer: ORIGIN", kAgentLine}, ""},
        {"non-ASCII goes out as UTF-8, percent-encoded",
         "/视频 1?q=中",
         args(""),
         "GET /%E8%A7%86%E9%A2%91%201?q=%E4%B8%AD HTTP/1.1",
         {"Referer: ORIGIN", kAgentLine},
         ""},
    };
    for (const Case& c : cases) {
        RawServer server(Answer(HttpReply("200 OK", {}, "ok")));
        const std::string origin = "http://127.0.0.1:" + std::to_string(server.Port());

        EXPECT_EQ(ObjectRequest(Text(server.Url(c.path).c_str()), c.args), "ok") << c.name;

        ASSERT_EQ(server.Requests().size(), 1u) << c.name;
        const std::string request = server.Requests()[0];
        EXPECT_EQ(RequestLine(request), c.requestLine) << c.name;
        std::vector<std::string> expected = {"Host: 127.0.0.1:" + std::to_string(server.Port())};
        for (const std::string& line : c.headers) expected.push_back(Replaced(line, "ORIGIN", origin));
        EXPECT_EQ(HeaderLines(request), expected) << c.name;
        EXPECT_EQ(RequestBody(request), c.body) << c.name;
    }
}

TEST(ObjectRequest, CredentialsOnlyAsAPair) {
    struct Case {
        std::string user, password;
        std::string authorization;  // empty: no such line
    };
    const std::vector<Case> cases = {
        {"user", "pw", "Authorization: Basic dXNlcjpwdw=="},
        {"用户", "密码", "Authorization: Basic 55So5oi3OuWvhueggQ=="},
        {"user", "", ""},
        {"", "pw", ""},
    };
    for (const Case& c : cases) {
        RawServer server(Answer(HttpReply("200 OK", {}, "ok")));
        ObjectRequestArgs args = Limited();
        args.user = Text(c.user.c_str());
        args.password = Text(c.password.c_str());

        EXPECT_EQ(ObjectRequest(Text::Gbk(server.Url("/private")), args), "ok") << c.user;

        ASSERT_EQ(server.Requests().size(), 1u);
        const std::vector<std::string> lines = HeaderLines(server.Requests()[0]);
        std::vector<std::string> authorization;
        for (const std::string& line : lines)
            if (line.rfind("Authorization:", 0) == 0) authorization.push_back(line);
        EXPECT_EQ(authorization,
                  c.authorization.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.authorization})
            << c.user;
    }
}

TEST(ObjectRequest, Modes) {
    struct Case {
        std::string name;
        std::string prefix, path;
        std::string result;
        std::vector<std::string> requestLines;
    };
    const std::vector<Case> cases = {
        {"body after a followed redirect", "", "/start", "done", {"POST /start HTTP/1.1", "GET /final HTTP/1.1"}},
        {"head@: the header block, not the body",
         "head@",
         "/final",
         "X-Final: yes\r\nContent-Length: 4\r\nConnection: close\r\n\r\n",
         {"HEAD /final HTTP/1.1"}},
        {"head@ after a redirect: the final block",
         "head@",
         "/start",
         "X-Final: yes\r\nContent-Length: 4\r\nConnection: close\r\n\r\n",
         {"HEAD /start HTTP/1.1", "HEAD /final HTTP/1.1"}},
        {"loca@ on a 302: the target, not followed", "loca@", "/start", "/final", {"GET /start HTTP/1.1"}},
        {"loca@ on a 200: empty", "loca@", "/final", "", {"GET /final HTTP/1.1"}},
        {"head@loca@: the location mode", "head@loca@", "/start", "/final", {"GET /start HTTP/1.1"}},
    };
    for (const Case& c : cases) {
        RawServer server(RedirectSite());
        ObjectRequestArgs args = Limited();
        args.method = Text("POST");  // a mode's own verb wins

        EXPECT_EQ(ObjectRequestText(Text::Gbk(c.prefix + server.Url(c.path)), args).Bytes(), c.result) << c.name;

        std::vector<std::string> lines;
        for (const std::string& request : server.Requests()) lines.push_back(RequestLine(request));
        EXPECT_EQ(lines, c.requestLines) << c.name;
    }
}

TEST(ObjectRequest, LocationValue) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"Location: "}, ""},
        {{"location:   /x/y?z=1  "}, "/x/y?z=1"},
        {{"LOCATION:/up"}, "/up"},
        {{"Location: /first", "Location: /second"}, "/first"},
        {{"X-Location: /not", "Content-Location: /not"}, ""},
        {{"Location: http://127.0.0.1:1/视频.flv"}, "http://127.0.0.1:1/视频.flv"},
    };
    for (const auto& [lines, value] : cases) {
        RawServer server(Answer(HttpReply("302 Found", lines, "")));
        EXPECT_EQ(RedirectTarget(Text::Gbk(server.Url("/r")), 3s).Bytes(), value) << lines[0];
    }
}

TEST(ObjectRequest, RedirectTarget) {
    RawServer server(RedirectSite());
    EXPECT_EQ(RedirectTarget(Text::Gbk(server.Url("/start")), 3s), Text("/final"));
    EXPECT_EQ(RedirectTarget(Text::Gbk(server.Url("/final")), 3s), Text());
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(ObjectRequest, RedirectsFollowedOnlyTenTimesAndOnlyToTheWeb) {
    struct Case {
        int hops;
        std::string last;  // what the last hop redirects to; empty: it answers
        std::string result;
    };
    const std::vector<Case> cases = {
        {10, "", "end"},
        {11, "", ""},
        {1, "file:///etc/passwd", ""},
        {1, "ftp://127.0.0.1/x", ""},
    };
    for (const Case& c : cases) {
        RawServer server([c](const std::string& request, int) {
            const std::string line = RequestLine(request);
            const int hop = std::stoi(line.substr(line.find("/hop/") + 5));
            if (hop < c.hops)
                return RawServer::Reply{HttpReply("302 Found", {"Location: /hop/" + std::to_string(hop + 1)}, "")};
            if (!c.last.empty()) return RawServer::Reply{HttpReply("302 Found", {"Location: " + c.last}, "")};
            return RawServer::Reply{HttpReply("200 OK", {}, "end")};
        });
        EXPECT_EQ(ObjectRequest(Text::Gbk(server.Url("/hop/0")), Limited()), c.result) << c.hops << " " << c.last;
    }
}

TEST(ObjectRequest, LocalFiles) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lumora-object-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "歌词.lrc";
    const std::string content("[00:01]line\0after zero", 22);
    std::ofstream(file, std::ios::binary) << content;
    const std::filesystem::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        std::string name;
        std::string bytes, text;
    };
    const std::vector<Case> cases = {
        {file.string(), content, "[00:01]line"},
        {(dir / "missing.lrc").string(), "", ""},
        {dir.string(), "", ""},
        {fifo.string(), "", ""},  // would block a reader: refused
        {"", "", ""},
        // The caller's prefix test is exact: these are file names.
        {"HTTP://127.0.0.1/x", "", ""},
        {"HEAD@http://127.0.0.1/x", "", ""},
    };
    const std::size_t before = ObjectRequestWorkersStarted();
    for (const Case& c : cases) {
        const Text name = Text::FromUtf8(c.name);
        EXPECT_EQ(ObjectRequest(name, Limited()), c.bytes) << c.name;
        EXPECT_EQ(ObjectRequestText(name, Limited()).Bytes(), c.text) << c.name;
    }
    EXPECT_EQ(ObjectRequestWorkersStarted(), before);
    std::filesystem::remove_all(dir);
}

TEST(ObjectRequest, SilentServerGivesEmptyAtTheDeadline) {
    struct Case {
        std::chrono::milliseconds limit;
        int timeoutSeconds;
        std::chrono::milliseconds expected;
    };
    for (const Case& c : {Case{300ms, 0, 300ms}, Case{0ms, 1, 1000ms}}) {
        RawServer server(Answer("", true));
        ObjectRequestArgs args;
        args.limit = c.limit;
        args.timeoutSeconds = c.timeoutSeconds;
        Ticker ticker;  // a 10 ms timer firing all through the wait
        const auto start = test::Clock::now();

        EXPECT_EQ(ObjectRequest(Text::Gbk(server.Url("/slow")), args), "");

        const auto waited = Since(start);
        EXPECT_GE(waited, c.expected);
        EXPECT_LT(waited, c.expected + 1200ms);
        EXPECT_GE(ticker.ticks, static_cast<int>(c.expected / 10ms / 2));
        // The abandoned worker's transfer gives up on its own soon after.
        EXPECT_TRUE(Eventually([&] { return server.ClosedByClient() == 1; }, 6s));
    }
}

TEST(ObjectRequest, LateAnswerIsNeverUsed) {
    RawServer server(Answer("", false, {{600ms, HttpReply("200 OK", {}, "late")}}));
    EXPECT_EQ(ObjectRequest(Text::Gbk(server.Url("/slow")), Limited(300ms)), "");
}

TEST(ObjectRequest, BadInputGivesEmpty) {
    RawServer server(Answer(HttpReply("200 OK", {}, "ok")));
    const std::string url = server.Url("/x");
    auto with = [](auto change) {
        ObjectRequestArgs args = Limited();
        change(args);
        return args;
    };
    struct Case {
        std::string name;
        std::string url;
        ObjectRequestArgs args;
    };
    const std::vector<Case> cases = {
        {"line break in the address", server.Url("/x\r\nX-Forged: 1"), Limited()},
        {"line break in a header value", url,
         with([](ObjectRequestArgs& a) { a.cookie = Text("a=1\r\nX-Forged: 1"); })},
        {"line break in the agent", url, with([](ObjectRequestArgs& a) { a.userAgent = Text("A\nB"); })},
        {"bare CR in a cookie", url, with([](ObjectRequestArgs& a) { a.cookie = Text("a=1\rX-Forged: 1"); })},
        {"NUL in the user key", url,
         with([](ObjectRequestArgs& a) { a.userKey = Text::Gbk(std::string("k\0X-Forged: 1", 13)); })},
        {"bare CR in the referrer", url, with([](ObjectRequestArgs& a) { a.referer = Text("http://r/\rX: 1"); })},
        {"a method that is no token", url, with([](ObjectRequestArgs& a) { a.method = Text("GE T"); })},
        {"head@ before a file name", "head@/etc/hostname", Limited()},
        {"loca@ before a file address", "loca@file:///etc/hostname", Limited()},
        {"no host", "http://", Limited()},
    };
    for (const Case& c : cases) EXPECT_EQ(ObjectRequest(Text::Gbk(c.url), c.args), "") << c.name;
    EXPECT_TRUE(server.Requests().empty());
}

TEST(ObjectRequest, BrokenServersGiveEmptyBeforeTheLimit) {
    struct Case {
        std::string name;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"garbage instead of a head", "\x16\x03\x01 not http at all\r\n\r\n"},
        {"a body announced over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\nxyz"},
        {"closed without an answer", ""},
    };
    for (const Case& c : cases) {
        RawServer server(Answer(c.reply));
        const auto start = test::Clock::now();
        EXPECT_EQ(ObjectRequest(Text::Gbk(server.Url("/x")), Limited()), "") << c.name;
        EXPECT_LT(Since(start), 3s) << c.name;
    }
    for (const std::string& address :
         {std::string("http://nothing.invalid/x"), "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x"}) {
        const auto start = test::Clock::now();
        EXPECT_EQ(ObjectRequest(Text::Gbk(address), Limited()), "") << address;
        EXPECT_LT(Since(start), 3s) << address;
    }
}

TEST(ObjectRequest, PlainGetWhenNoClientCanBeCreated) {
    RawServer server(Answer(HttpReply("200 OK", {}, "fallback body")));
    ObjectRequestArgs args = Limited();
    args.method = Text("POST");
    args.userAgent = Text("Ignored/1");
    SetObjectRequestClientMissing(true);
    const ByteSet body = ObjectRequest(Text::Gbk("head@" + server.Url("/f?a=1")), args);
    SetObjectRequestClientMissing(false);

    EXPECT_EQ(body, "fallback body");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(RequestLine(server.Requests()[0]), "GET /f?a=1 HTTP/1.1");
    const std::vector<std::string> lines = HeaderLines(server.Requests()[0]);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "User-Agent: " + std::string(kDefaultPageAgent)), lines.end());
}

}  // namespace
}  // namespace lumora
