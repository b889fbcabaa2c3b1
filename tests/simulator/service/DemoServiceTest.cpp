#include "ServiceFixture.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

using namespace std::string_literals;

namespace {

// A folder for one test, removed with its content by the destructor. Process id and test name make
// up its name, so that parallel runs and other tests do not share it. It can be made only inside a
// running test, as GoogleTest has no current test info elsewhere.
struct TempFolder
{
    TempFolder()
        : path(std::filesystem::temp_directory_path() /
               ("service-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        // An earlier process with the same id may have ended without cleaning up, and its files
        // would mix with this test's.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }

    std::filesystem::path Write(const std::string& name, const std::string& content) const
    {
        const std::filesystem::path file = path / name;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary and closes at the end of the statement, so the content is on
        // file when the path is returned. A stream makes no folders, hence the call before it;
        // binary mode keeps line ends as given.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    const std::filesystem::path path;
};

} // namespace

TEST_F(ServiceTest, HelloAnswerCarriesTheConfiguredTypeFlagsAndBody)
{
    struct Case
    {
        const char* name;
        AppletAnswer hello;
        std::vector<std::string> protocolLines;
        std::string body;
    };
    // A flag that is off gives no line at all, not a False: the first case sets two of five and
    // expects two. Extra lines keep their spelling and order, and with no type set the service
    // adds no type line of its own.
    const Case cases[] = {
        {"identification",
         {.type = "IdentificationRequestMessage",
          .flags = {.includeAddress = true, .includePhoto = true}},
         {"X-AppletProtocol-Type: IdentificationRequestMessage",
          "X-AppletProtocol-IncludeAddress: True", "X-AppletProtocol-IncludePhoto: True"},
         ""},
        {"authentication with a fixed challenge and every flag",
         {.type = "AuthenticationRequestMessage",
          .flags = {true, true, true, true, true},
          .body = "fixed challenge"},
         {"X-AppletProtocol-Type: AuthenticationRequestMessage",
          "X-AppletProtocol-IncludeAddress: True", "X-AppletProtocol-IncludeIdentity: True",
          "X-AppletProtocol-IncludePhoto: True", "X-AppletProtocol-IncludeIntegrityData: True",
          "X-AppletProtocol-RemoveCard: True"},
         "fixed challenge"},
        {"any other type, with a body",
         {.type = "Whatever", .body = "text"},
         {"X-AppletProtocol-Type: Whatever"},
         "text"},
        {"no type line, extra lines in order",
         {.extraHeaders = {{"x-appletprotocol-type", "FinishedMessage"},
                           {"X-AppletProtocol-RemoveCard", "true"}}},
         {"x-appletprotocol-type: FinishedMessage", "X-AppletProtocol-RemoveCard: true"},
         ""},
    };
    ServiceTestClient client = Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.SetHelloAnswer(c.hello);
        const RawAnswer answer = client.Exchange(HelloRequest());
        EXPECT_EQ(answer.lines.front(), "HTTP/1.1 200 OK");
        EXPECT_EQ(ProtocolLines(answer), c.protocolLines);
        EXPECT_EQ(answer.body, c.body);
    }
    // Two more answers have gone out since, one of them with a body, but only an authentication
    // request's body counts as a challenge.
    EXPECT_EQ(service.LastChallenge(), "fixed challenge");
}

TEST_F(ServiceTest, EveryAuthenticationRequestIssuesAFreshPrintableChallenge)
{
    // With no body set the service makes up the challenge itself, unlike the fixed one above.
    service.SetHelloAnswer({.type = "AuthenticationRequestMessage"});
    ServiceTestClient client = Connect();
    const std::string first = client.Exchange(HelloRequest()).body;
    const std::string second = client.Exchange(HelloRequest()).body;

    EXPECT_GE(first.size(), 20u);
    // isgraph takes no space or control character; the unsigned parameter keeps bytes above 127
    // within the range it is defined for.
    EXPECT_TRUE(std::ranges::all_of(first, [](unsigned char c) { return std::isgraph(c); }));
    EXPECT_NE(first, second);
    EXPECT_EQ(service.LastChallenge(), second);
}

TEST(ServiceRecord, KeepsEveryRequestExactlyAsReceived)
{
    // Declared before the service, so the folder is removed only after the service that writes
    // into it is gone.
    const TempFolder folder;
    ServiceConfig config = TestConfig();
    config.recordFile = folder.path / "requests.txt";
    DemoService service(config);
    service.Start();

    // The head holds what a tidying parser would lose: an empty value, doubled and trailing
    // blanks, mixed case and a header that comes twice.
    const std::string head = "POST /applet/service?terminal=7 HTTP/1.1\r\n"
                             "Host: 127.0.0.30\r\n"
                             "User-Agent: Quillarine Client\r\n"
                             "Accept-Language: fr,fr-fr;q=0.5\r\n"
                             "Cookie: \r\n"
                             "X_APPLETPROTOCOL_TYPE: HelloMessage\r\n"
                             "X_APPLETPROTOCOL_VERSION: 1\r\n"
                             "x-Odd-Case:  a: b \r\n"
                             "X_APPLETPROTOCOL_VERSION: 2\r\n"
                             "Content-Length: 6\r\n"
                             "\r\n";
    // Six bytes, as Content-Length says. The line break among them must not end the body, and the
    // zero needs the s suffix.
    const std::string body = "\x01\0\xff\r\nZ"s;
    const std::string get = "GET /page.html HTTP/1.1\r\nHost: 127.0.0.30\r\n\r\n";
    ServiceTestClient client = Connect(service);
    client.Exchange(head + body);
    client.Exchange(get);

    const std::vector<RecordedRequest> requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const RecordedRequest& post = requests[0];
    EXPECT_EQ(post.requestLine, "POST /applet/service?terminal=7 HTTP/1.1");
    EXPECT_EQ(post.Method(), "POST");
    EXPECT_EQ(post.Target(), "/applet/service?terminal=7");
    // Each entry has the name, the value and the line as it came. The blanks around a: b go from
    // the value but stay in the line.
    const std::vector<RecordedHeader> expected = {
        {"Host", "127.0.0.30", "Host: 127.0.0.30"},
        {"User-Agent", "Quillarine Client", "User-Agent: Quillarine Client"},
        {"Accept-Language", "fr,fr-fr;q=0.5", "Accept-Language: fr,fr-fr;q=0.5"},
        {"Cookie", "", "Cookie: "},
        {"X_APPLETPROTOCOL_TYPE", "HelloMessage", "X_APPLETPROTOCOL_TYPE: HelloMessage"},
        {"X_APPLETPROTOCOL_VERSION", "1", "X_APPLETPROTOCOL_VERSION: 1"},
        {"x-Odd-Case", "a: b", "x-Odd-Case:  a: b "},
        {"X_APPLETPROTOCOL_VERSION", "2", "X_APPLETPROTOCOL_VERSION: 2"},
        {"Content-Length", "6", "Content-Length: 6"},
    };
    EXPECT_EQ(post.headers, expected);
    // The lookup ignores case and takes the first of two equal names, so 1 and not 2.
    EXPECT_EQ(post.Header("x_appletprotocol_version"), "1");
    EXPECT_EQ(post.body, body);
    EXPECT_EQ(post.Head(), head);
    EXPECT_EQ(requests[1].requestLine, "GET /page.html HTTP/1.1");

    service.Stop();
    // In the record a line break follows each request, after the body or, for the GET, straight
    // after the blank line that ends its head.
    EXPECT_EQ(ReadBytes(config.recordFile), head + body + "\r\n" + get + "\r\n");
}

TEST(ServiceTransport, ServesHttpsOnPort443AndPlainHttpOnAnyPort)
{
    struct Case
    {
        bool plain;
        unsigned short port;
        std::string url; // empty: the port is any free one
    };
    // Port 443 is below 1024, so on Linux the test may need the right to bind it, and it must be
    // free at this address. The https URL leaves it out, being the default; the plain one has to
    // name whatever port was given.
    const Case cases[] = {{false, 443, "https://127.0.0.30/"}, {true, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain ? "plain" : "TLS");
        ServiceConfig config = TestConfig();
        config.plain = c.plain;
        config.port = c.port;
        DemoService service(config);
        service.Start();
        // Port 0 asks for any free one, so there is no number to compare with.
        if (c.port != 0) {
            EXPECT_EQ(service.Port(), c.port);
        }
        const std::string url =
            c.url.empty() ? "http://127.0.0.30:" + std::to_string(service.Port()) + "/" : c.url;
        EXPECT_EQ(service.Url(), url);

        ServiceTestClient client(std::string(kServiceAddress), service.Port(),
                                 c.plain ? std::filesystem::path() : PkiDir() / "server-ca.pem");
        const RawAnswer answer = client.Exchange(HelloRequest());
        EXPECT_EQ(answer.Header("X-AppletProtocol-Type"), "IdentificationRequestMessage");
    }
}

// The programs the tests start while a service runs (the client under test) are no part of it:
// once it stops, its address is free to listen on again and nothing else takes its connections.
TEST(ServiceTransport, StartsAgainOnItsPortWhileAProgramStartedMeanwhileRuns)
{
    ServiceConfig config = TestConfig();
    config.port = 443;
    DemoService service(config);
    service.Start();
    char program[] = "sleep";
    char seconds[] = "60";
    char* arguments[] = {program, seconds, nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawnp(&child, program, nullptr, nullptr, arguments, environ), 0);
    service.Stop();

    EXPECT_NO_THROW(service.Start());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ServiceTestClient client(std::string(kServiceAddress), 443, PkiDir() / "server-ca.pem");
    EXPECT_EQ(client.Exchange(HelloRequest()).Header("X-AppletProtocol-Type"),
              "IdentificationRequestMessage");
}

TEST_F(ServiceTest, AnnouncedBodyWaitsForTheInterimAnswer)
{
    // As libcurl sends larger bodies: the head alone, then the body once the server agrees.
    const std::string request = HelloRequest("identity");
    // The position is that of the four bytes that end the head. The Expect line is put in before
    // them by closing the head anew, and the body starts four further on.
    const std::size_t headEnd = request.find("\r\n\r\n");
    ServiceTestClient client = Connect();
    client.Send(request.substr(0, headEnd) + "\r\nExpect: 100-continue\r\n\r\n");
    // The body is still unsent here: a service that waited for it before answering would leave
    // both sides waiting.
    EXPECT_EQ(client.ReadHead(), "HTTP/1.1 100 Continue\r\n\r\n");
    client.Send(request.substr(headEnd + 4));
    EXPECT_EQ(client.ReadAnswer().Header("X-AppletProtocol-Type"), "IdentificationRequestMessage");
    EXPECT_EQ(service.Requests().at(0).body, "identity");
}

TEST(ServicePages, ServesFilesFromThePagesFolderOnly)
{
    const TempFolder folder;
    folder.Write("pages/index.html", "<p>start</p>");
    folder.Write("pages/scripts/reader.js", "readEID();");
    // The file exists just beside the pages folder, so a 404 for it comes from the folder's limit
    // and not from a missing file.
    const std::filesystem::path secret = folder.Write("secret.txt", "secret");
    ServiceConfig config = TestConfig();
    config.pagesDir = folder.path / "pages";
    DemoService service(config);
    service.Start();

    struct Case
    {
        std::string target;
        std::string statusLine;
        std::string contentType;
        std::string body;
    };
    // The query is no part of the file name, and a lone slash means index.html. In the last case
    // the target is a slash and an absolute path; joined to a folder with std::filesystem, an
    // absolute path would replace the folder altogether.
    const Case cases[] = {
        {"/", "HTTP/1.1 200 OK", "text/html; charset=utf-8", "<p>start</p>"},
        {"/scripts/reader.js?v=2", "HTTP/1.1 200 OK", "text/javascript; charset=utf-8",
         "readEID();"},
        {"/missing.html", "HTTP/1.1 404 Not Found", "", ""},
        {"/../secret.txt", "HTTP/1.1 404 Not Found", "", ""},
        {"/scripts/../../secret.txt", "HTTP/1.1 404 Not Found", "", ""},
        {"/" + secret.string(), "HTTP/1.1 404 Not Found", "", ""},
    };
    ServiceTestClient client = Connect(service);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The target goes out as written, so no client library folds the dots away before the
        // service sees them.
        const RawAnswer answer =
            client.Exchange("GET " + c.target + " HTTP/1.1\r\nHost: 127.0.0.30\r\n\r\n");
        EXPECT_EQ(answer.lines.front(), c.statusLine);
        // The 404 cases leave the type empty and are judged by their status line alone.
        if (!c.contentType.empty()) {
            EXPECT_EQ(answer.Header("Content-Type"), c.contentType);
            EXPECT_EQ(answer.body, c.body);
        }
    }
}
