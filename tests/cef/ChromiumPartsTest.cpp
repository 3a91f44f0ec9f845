// The pure parts of the engine that drives a real Chromium: encodings, frames, command lines and
// the translation of window messages into the protocol's input events.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "../../cef/src/Base64.h"
#include "../../cef/src/Browser.h"
#include "../../cef/src/ChromiumProcess.h"
#include "../../cef/src/DevToolsRelay.h"
#include "../../cef/src/InputEvents.h"
#include "../../cef/src/PageBridge.h"
#include "../../cef/src/PipeChannel.h"
#include "../../cef/src/PopupRequests.h"
#include "../../cef/src/Text.h"
#include "../../cef/src/WebSocket.h"
#include "InternetSettingsOverride.h"

namespace {

using namespace cefimpl;

TEST(Base64, RoundTripsEveryLengthAndRejectsWhatIsNotBase64) {
    EXPECT_EQ("", Base64Encode(""));
    EXPECT_EQ("Zg==", Base64Encode("f"));
    EXPECT_EQ("Zm8=", Base64Encode("fo"));
    EXPECT_EQ("Zm9v", Base64Encode("foo"));
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
        std::string decoded;
        ASSERT_TRUE(Base64Decode(Base64Encode(bytes), decoded)) << "length " << bytes.size();
        ASSERT_EQ(bytes, decoded) << "length " << bytes.size();
    }
    std::string decoded;
    EXPECT_TRUE(Base64Decode("Zm9v\r\nYmFy", decoded)) << "line breaks are skipped";
    EXPECT_EQ("foobar", decoded);
    EXPECT_FALSE(Base64Decode("Zm9v*", decoded)) << "a character outside the alphabet";
    EXPECT_FALSE(Base64Decode("Zg==Zg", decoded)) << "data after the padding";
    EXPECT_FALSE(Base64Decode("Zh==", decoded)) << "non-zero bits in the padding";
}

TEST(WebSocketFrames, ClientFramesAreMaskedAndServerFramesParseInAllLengthForms) {
    for (size_t length : {0u, 5u, 125u, 126u, 65535u, 65536u, 70000u}) {
        const std::string payload(length, 'x');
        std::string wire = websocket::EncodeFrame(websocket::kText, payload, 0x01020304u);
        EXPECT_EQ('\x81', wire[0]) << "final text frame, length " << length;
        EXPECT_TRUE(static_cast<unsigned char>(wire[1]) & 0x80) << "clients mask, " << length;
        websocket::Frame frame;
        ASSERT_EQ(websocket::ParseStatus::Complete, websocket::ParseFrame(wire, frame, 1 << 20))
            << length;
        EXPECT_EQ(payload, frame.payload) << "unmasked again, length " << length;
        EXPECT_TRUE(wire.empty()) << "the frame of length " << length << " is left in the buffer";
    }
    std::string partial = websocket::EncodeFrame(websocket::kText, "hello", 7);
    partial.pop_back();
    websocket::Frame frame;
    EXPECT_EQ(websocket::ParseStatus::NeedMore, websocket::ParseFrame(partial, frame, 100));
    std::string huge("\x82\x7f\x00\x00\x00\x01\x00\x00\x00\x00", 10);
    EXPECT_EQ(websocket::ParseStatus::Invalid, websocket::ParseFrame(huge, frame, 1 << 20))
        << "a 4 GiB frame is refused before anything is allocated";
    std::string reserved("\xC1\x00", 2);
    EXPECT_EQ(websocket::ParseStatus::Invalid, websocket::ParseFrame(reserved, frame, 100));
}

TEST(WebSocketFrames, FragmentsJoinAroundControlFrames) {
    websocket::MessageAssembler assembler;
    std::string message;
    using Result = websocket::MessageAssembler::Result;
    EXPECT_EQ(Result::Control, assembler.Add({false, websocket::kText, "ab"}, message));
    EXPECT_EQ(Result::Control, assembler.Add({true, websocket::kPing, "p"}, message));
    EXPECT_EQ(Result::Message, assembler.Add({true, websocket::kContinuation, "cd"}, message));
    EXPECT_EQ("abcd", message);
    EXPECT_EQ(Result::Invalid, assembler.Add({true, websocket::kContinuation, "x"}, message))
        << "a continuation with nothing to continue";
    EXPECT_EQ(Result::Closed, assembler.Add({true, websocket::kClose, ""}, message));
}

// Without a proxy variable the browser is started with the user's Internet settings.
TEST(ChromiumProcessText, TheUsersInternetSettingsBecomeTheBrowsersProxySwitches) {
    using Settings = InternetSettingsOverride;
    {
        const Settings fixed(Settings::kDirect | Settings::kProxy, "http=p:8080;https=q:8443",
                             "*.corp.cn;<local>");
        EXPECT_EQ((std::vector<std::wstring>{L"--proxy-server=http=p:8080;https=q:8443",
                                             L"--proxy-bypass-list=*.corp.cn;<local>"}),
                  SystemProxySwitches());
    }
    {
        const Settings script(Settings::kDirect | Settings::kScript | Settings::kProxy, "p:1", "",
                              "http://config.corp.cn/proxy.pac");
        EXPECT_EQ(std::vector<std::wstring>{L"--proxy-pac-url=http://config.corp.cn/proxy.pac"},
                  SystemProxySwitches())
            << "a configuration script comes before the fixed proxy";
    }
    {
        const Settings off(Settings::kDirect, "p:1", "b");
        EXPECT_TRUE(SystemProxySwitches().empty()) << "a direct connection needs no switch";
    }
}

TEST(ChromiumProcessText, CommandLineArgumentsSurviveTheUsualSplitting) {
    EXPECT_EQ(L"--headless", QuoteArgument(L"--headless"));
    EXPECT_EQ(L"\"\"", QuoteArgument(L""));
    EXPECT_EQ(L"\"C:\\Program Files\\x\"", QuoteArgument(L"C:\\Program Files\\x"));
    EXPECT_EQ(L"\"a\\\"b\"", QuoteArgument(L"a\"b"));
    EXPECT_EQ(L"\"dir with space\\\\\"", QuoteArgument(L"dir with space\\"))
        << "a trailing backslash must not escape the closing quote";
}

TEST(ChromiumProcessText, ActivePortFileGivesPortAndPath) {
    unsigned short port = 0;
    std::string path;
    ASSERT_TRUE(ParseActivePort("41235\n/devtools/browser/ab-cd\n", port, path))
        << "a whole port file was not read";
    EXPECT_EQ(41235, port);
    EXPECT_EQ("/devtools/browser/ab-cd", path);
    // Still being written, a port out of range, not a number, and no port.
    for (const std::string bad : {"41235", "70000\n/devtools/browser/x", "12x\n/devtools/browser/x",
                                  "0\n/devtools/browser/x"}) {
        EXPECT_FALSE(ParseActivePort(bad, port, path)) << "took " << ::testing::PrintToString(bad);
    }
}

TEST(PageBridgeText, OnlyTheReservedPathIsABridgeRequest) {
    EXPECT_EQ("context", pagebridge::RequestKind("http://h:1/__tessel_bridge__/context"));
    EXPECT_EQ("call", pagebridge::RequestKind("https://h/__tessel_bridge__/call?x=1"));
    EXPECT_EQ("", pagebridge::RequestKind("http://h/__tessel_bridge__/other"));
    EXPECT_EQ("", pagebridge::RequestKind("http://h/app/__tessel_bridge__/call"));
    EXPECT_EQ("", pagebridge::RequestKind("http://h/?q=/__tessel_bridge__/call"));
    EXPECT_NE(std::string::npos, pagebridge::DocumentStartScript().find(pagebridge::kPathPrefix))
        << "the script asks the path the engine answers";
}

TEST(PageBridgeText, OnlyASameOriginPostByXmlHttpRequestIsTheBridgesOwn) {
    const std::string call = "http://h:8080/__tessel_bridge__/call";
    const struct {
        const char* method;
        const char* type;
        std::string url;
        const char* origin;
        bool own;
    } cases[] = {
        {"POST", "XHR", call, "http://h:8080", true},
        {"POST", "XHR", "HTTPS://H/__tessel_bridge__/call", "https://h:443", true},
        {"POST", "XHR", "http://h/__tessel_bridge__/call", "http://h:80", true},
        {"POST", "XHR", call, "http://h:8081", false},
        {"POST", "XHR", call, "http://other:8080", false},
        {"POST", "XHR", call, "null", false},
        {"POST", "XHR", call, "", false},
        {"GET", "XHR", call, "http://h:8080", false},
        {"POST", "Fetch", call, "http://h:8080", false},
        {"POST", "Document", call, "http://h:8080", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.own, pagebridge::IsOwnRequest(c.method, c.type, c.url, c.origin))
            << c.method << " " << c.type << " " << c.url << " from '" << c.origin << "'";
    }
}

PopupRequest Asked(const std::string& url) {
    PopupRequest request;
    request.url = url;
    return request;
}

// Requests the browser refused never get a window: the next window of the page is its newest
// request's, whichever order the two pieces of news come in, and another page's requests stay
// its own.
TEST(PopupMatching, AWindowAnswersItsPagesNewestRequestAndRefusedOnesGo) {
    PopupRequests popups;
    EXPECT_FALSE(popups.Requested("page", Asked("sandboxed")).found)
        << "a request matched before any window came";
    EXPECT_FALSE(popups.Requested("page", Asked("blocked")).found)
        << "a request matched before any window came";
    EXPECT_FALSE(popups.Requested("other", Asked("theirs")).found)
        << "a request matched before any window came";
    PopupRequests::Match match = popups.WindowCame("page", PopupWindow{"w1", "s1"});
    ASSERT_TRUE(match.found) << "the page's request has come";
    EXPECT_EQ("blocked", match.request.url) << "the newest request is the window's own";
    EXPECT_EQ("s1", match.window.sessionId);

    match = popups.WindowCame("page", PopupWindow{"w2", "s2"});
    EXPECT_FALSE(match.found) << "the refused request went with the first window";
    match = popups.Requested("page", Asked("late"));
    ASSERT_TRUE(match.found) << "the window waited for its request";
    EXPECT_EQ("w2", match.window.targetId);
    EXPECT_EQ("late", match.request.url);

    EXPECT_EQ("other", popups.AnyOpenerAsking());
    match = popups.WindowCame("other", PopupWindow{"w3", "s3"});
    ASSERT_TRUE(match.found) << "the other page's window did not take its request";
    EXPECT_EQ("theirs", match.request.url);
    EXPECT_EQ("", popups.AnyOpenerAsking());
}

TEST(PopupMatching, GoneTargetsAndEndlessRequestsLeaveNothingBehind) {
    PopupRequests popups;
    EXPECT_FALSE(popups.WindowCame("page", PopupWindow{"closed", "s"}).found)
        << "a window matched though no request was asked";
    popups.Forget("closed");
    EXPECT_FALSE(popups.Requested("page", Asked("next")).found)
        << "a window that closed while it waited takes no request";

    popups.Forget("page");
    EXPECT_EQ("", popups.AnyOpenerAsking()) << "a closed page's requests go with it";
    for (int i = 0; i < 1000; ++i) {
        popups.Requested("spam", Asked(std::to_string(i)));
    }
    const PopupRequests::Match match = popups.WindowCame("spam", PopupWindow{"w", "s"});
    ASSERT_TRUE(match.found) << "the window did not take the newest of many requests";
    EXPECT_EQ("999", match.request.url);
}

// Credentials for the proxy never reach the browser's command line: they are taken out of every
// form of proxy setting, decoded, and the setting keeps everything else.
TEST(ChromiumProcessText, ProxyCredentialsAreTakenOutOfTheSettings) {
    struct Case {
        const wchar_t* proxy;
        const wchar_t* clean;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {L"http://proxy:3128", L"http://proxy:3128", "", ""},
        {L"http://me:pa%40ss%20w@proxy:8080/", L"http://proxy:8080/", "me", "pa@ss w"},
        {L"me@proxy:1", L"proxy:1", "me", ""},
        {L"http=a:b@h1:80;https=c:d@h2:443", L"http=h1:80;https=h2:443", "a", "b"},
        {L"socks=socks5://u:p@h:1080", L"socks=socks5://h:1080", "u", "p"},
        {L"http://u:p/w;x@h:1", L"http://h:1", "u", "p/w;x"},
        {L"http://u:%zz%4@h", L"http://h", "u", "%zz%4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.proxy));
        ProxyCredentials credentials;
        EXPECT_EQ(std::wstring(c.clean), WithoutCredentials(c.proxy, credentials));
        EXPECT_EQ(c.user, credentials.user);
        EXPECT_EQ(c.password, credentials.password);
    }
}

TEST(DevToolsRelay, OnlyTheTokensUpgradeIsLetInAndAnsweredAsTheProtocolSays) {
    EXPECT_EQ("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=", websocket::AcceptKey("dGhlIHNhbXBsZSBub25jZQ=="));
    const std::string upgrade =
        "GET /t0ken HTTP/1.1\r\nHost: x\r\nSEC-WEBSOCKET-KEY:  abc= \r\n\r\n";
    std::string key;
    EXPECT_TRUE(IsFrontEndUpgrade(upgrade, "t0ken", key)) << "the front end's upgrade was refused";
    EXPECT_EQ("abc=", key);
    EXPECT_FALSE(IsFrontEndUpgrade(upgrade, "t0ke", key)) << "a prefix of the path";
    EXPECT_FALSE(IsFrontEndUpgrade(upgrade, "", key)) << "no token";
    EXPECT_FALSE(IsFrontEndUpgrade("GET /t0ken HTTP/1.1\r\n\r\n", "t0ken", key)) << "no key";
    EXPECT_FALSE(
        IsFrontEndUpgrade("POST /t0ken HTTP/1.1\r\nSec-WebSocket-Key: a\r\n\r\n", "t0ken", key))
        << "a POST upgrade was taken";
}

// A real front end's view of the relay: a stranger without the token gets nothing, the front end
// gets in and talks both ways, and then nothing listens any more.
TEST(DevToolsRelay, TheFrontEndTalksThroughAndTheDoorCloses) {
    WSADATA winsock;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &winsock));
    DevToolsRelay relay;
    std::mutex mutex;
    std::vector<std::string> received;
    const std::string address = relay.Start([&](const std::string& message) {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(message);
    });
    ASSERT_EQ(0u, address.find("127.0.0.1:")) << address;
    const unsigned short port = static_cast<unsigned short>(std::stoi(address.substr(10)));
    const std::string path = address.substr(address.find('/'));
    EXPECT_EQ(33u, path.size()) << "a token of 128 bits";
    std::string error;
    WebSocketClient stranger;
    EXPECT_FALSE(stranger.Connect("127.0.0.1", port, "/guess", error)) << "a wrong token";
    EXPECT_NE(std::string::npos, error.find("404")) << error;

    WebSocketClient frontEnd;
    ASSERT_TRUE(frontEnd.Connect("127.0.0.1", port, path, error)) << error;
    EXPECT_TRUE(frontEnd.Send("{\"id\":1}")) << "the front end could not send";
    for (int waited = 0; waited < 5000; waited += 10) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!received.empty()) {
            break;
        }
        Sleep(10);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(std::vector<std::string>{"{\"id\":1}"}, received);
    }
    ASSERT_TRUE(relay.Send(std::string(70000, 'x'))) << "a message longer than 64 KiB";
    std::string message;
    ASSERT_TRUE(frontEnd.Receive(message)) << "the front end received nothing";
    EXPECT_EQ(std::string(70000, 'x'), message);
    WebSocketClient late;
    EXPECT_FALSE(late.Connect("127.0.0.1", port, path, error)) << "the relay still listens";
    relay.Stop();
    EXPECT_FALSE(frontEnd.Receive(message)) << "the front end's connection ends with the relay";

    WSACleanup();
}

// Pipe messages end with a NUL; what follows is the next one, however the reads cut them.
TEST(PipeChannel, MessagesAreCutAtTheirNulsAndCloseEndsAWaitingRead) {
    std::string buffer("one", 3);
    std::string message;
    EXPECT_FALSE(TakeMessage(buffer, message)) << "no NUL yet";
    buffer += std::string("\0two\0\0thr", 9);
    ASSERT_TRUE(TakeMessage(buffer, message)) << "the first message was not taken";
    EXPECT_EQ("one", message);
    ASSERT_TRUE(TakeMessage(buffer, message)) << "the second message was not taken";
    EXPECT_EQ("two", message);
    ASSERT_TRUE(TakeMessage(buffer, message)) << "the empty message was not taken";
    EXPECT_EQ("", message);
    EXPECT_FALSE(TakeMessage(buffer, message)) << "a message without its NUL was taken";
    EXPECT_EQ("thr", buffer);

    const std::wstring name =
        L"\\\\.\\pipe\\tessel-channel-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                           PIPE_TYPE_BYTE, 1, 65536, 65536, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    const HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, client);
    // Writes go to the server end, which it reads back; messages over 64 bytes are passed over.
    PipeChannel channel(client, server, 64);
    HANDLE writer;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), client, GetCurrentProcess(), &writer, 0, FALSE,
                                DUPLICATE_SAME_ACCESS))
        << "the pipe's handle could not be duplicated";
    DWORD written = 0;
    const std::string sent = std::string(200, 'x') + '\0' + "{\"a\":1}" + '\0' + "{\"b\"";
    WriteFile(writer, sent.data(), static_cast<DWORD>(sent.size()), &written, nullptr);
    ASSERT_TRUE(channel.Receive(message)) << "the channel received nothing";
    EXPECT_EQ("{\"a\":1}", message) << "a message too long ends the channel or comes through";
    std::thread closer([&] {
        Sleep(300);
        channel.Close();
    });
    EXPECT_FALSE(channel.Receive(message)) << "the rest of a message never came";
    closer.join();
    CloseHandle(writer);
}

TEST(NetErrors, ProtocolErrorTextsMapToLibraryCodes) {
    EXPECT_EQ(ERR_CONNECTION_REFUSED, ErrorFromText(L"net::ERR_CONNECTION_REFUSED"));
    EXPECT_EQ(ERR_NAME_NOT_RESOLVED, ErrorFromText(L"net::ERR_NAME_NOT_RESOLVED"));
    EXPECT_EQ(ERR_ABORTED, ErrorFromText(L"net::ERR_ABORTED"));
    EXPECT_EQ(ERR_FAILED, ErrorFromText(L"net::ERR_UNSAFE_PORT")) << "no code of the library";
    EXPECT_EQ(ERR_FAILED, ErrorFromText(L"net::ERR_ABORTED_MORE"));
    EXPECT_EQ(ERR_FAILED, ErrorFromText(L""));
}

TEST(InputTranslation, MouseMessagesBecomeProtocolEvents) {
    input::MouseEvent event;
    ASSERT_TRUE(input::TranslateMouse(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, POINT{5, 7}, event))
        << "a left button press was not translated";
    EXPECT_EQ("mousePressed", event.type);
    EXPECT_EQ("left", event.button);
    EXPECT_EQ(1, event.buttons);
    EXPECT_EQ(1, event.clickCount);
    EXPECT_EQ(input::kShift, event.modifiers);
    EXPECT_EQ(5, event.x);
    EXPECT_EQ(7, event.y);
    ASSERT_TRUE(input::TranslateMouse(WM_RBUTTONDBLCLK, MK_RBUTTON, POINT{0, 0}, event))
        << "a right double click was not translated";
    EXPECT_EQ("right", event.button);
    EXPECT_EQ(2, event.clickCount);
    ASSERT_TRUE(input::TranslateMouse(WM_MBUTTONUP, 0, POINT{0, 0}, event))
        << "a middle button release was not translated";
    EXPECT_EQ("mouseReleased", event.type);
    EXPECT_EQ("middle", event.button);
    EXPECT_EQ(0, event.buttons);
    ASSERT_TRUE(input::TranslateMouse(WM_MOUSEMOVE, MK_RBUTTON, POINT{1, 1}, event))
        << "a drag was not translated";
    EXPECT_EQ("right", event.button) << "a drag names its button";
    ASSERT_TRUE(
        input::TranslateMouse(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), POINT{1, 1}, event))
        << "a wheel turn was not translated";
    EXPECT_EQ("mouseWheel", event.type);
    EXPECT_EQ(100, event.deltaY) << "rolling towards the user scrolls down";
    EXPECT_FALSE(input::TranslateMouse(WM_PAINT, 0, POINT{0, 0}, event))
        << "a paint message became a mouse event";
}

TEST(InputTranslation, KeysAndTypedTextBecomeProtocolEvents) {
    input::KeyEvent event;
    bool insert = true;
    ASSERT_TRUE(
        input::TranslateKey(WM_KEYDOWN, VK_BACK, 0x000E0001, input::kControl, event, insert))
        << "Ctrl+Backspace was not translated";
    EXPECT_EQ("rawKeyDown", event.type);
    EXPECT_EQ("Backspace", event.key);
    EXPECT_EQ(VK_BACK, event.virtualKey);
    EXPECT_EQ(0x0E, event.scanCode);
    EXPECT_EQ(input::kControl, event.modifiers);
    EXPECT_FALSE(insert) << "a key with Ctrl was inserted as text";
    ASSERT_TRUE(input::TranslateKey(WM_CHAR, L'\r', 0, 0, event, insert))
        << "Enter was not translated";
    EXPECT_EQ("char", event.type);
    EXPECT_EQ("\r", event.text);
    EXPECT_EQ(VK_RETURN, event.virtualKey);
    ASSERT_TRUE(input::TranslateKey(WM_CHAR, 0x53D1, 0, 0, event, insert))
        << "a typed Chinese character was not translated";
    EXPECT_TRUE(insert) << "Chinese text is inserted, not keyed";
    EXPECT_EQ("\xE5\x8F\x91", event.text) << "UTF-8";
    EXPECT_FALSE(input::TranslateKey(WM_CHAR, 0x01, 0, input::kControl, event, insert))
        << "Ctrl+A's control character is no text";
    ASSERT_TRUE(input::TranslateKey(WM_SYSKEYUP, VK_F4, 0, input::kAlt, event, insert))
        << "Alt+F4's release was not translated";
    EXPECT_EQ("keyUp", event.type);
    EXPECT_TRUE(event.systemKey) << "Alt+F4 is not a system key";
}

TEST(InputTranslation, CssCursorsBecomeSystemCursors) {
    EXPECT_EQ(IDC_HAND, input::CursorForCss("pointer"));
    EXPECT_EQ(IDC_IBEAM, input::CursorForCss(" text "));
    EXPECT_EQ(IDC_HAND, input::CursorForCss("url(\"a,b.cur\") 4 4, pointer"))
        << "a custom cursor falls back to the keyword after it";
    EXPECT_EQ(IDC_SIZENWSE, input::CursorForCss("se-resize"));
    EXPECT_EQ(IDC_ARROW, input::CursorForCss("default"));
    EXPECT_EQ(IDC_ARROW, input::CursorForCss("zoom-in")) << "what Windows has no cursor for";
    EXPECT_EQ(IDC_ARROW, input::CursorForCss(""));
    const std::string query = input::CursorQuery(12, -3);
    EXPECT_NE(std::string::npos, query.find("})(12, -3)")) << query;
}

}  // namespace
