// A session manager for the end-to-end tests: the X session protocol (XSMP)
// as a desktop's session manager speaks it at a log-out, to one client at a
// time, driven through standard input and standard output.
//
// Its first line out is the address for SESSION_MANAGER; then one line per
// event: "registered", "interact-request", "interact-done",
// "save-yourself-done 1" (or 0), "die", "closed". It reads one command a
// line: "logout none", "logout errors" or "logout any" asks the client to
// save with that interaction style and to end when done, as at a log-out.
// Every request to interact with the user is granted at once. It ends at the
// end of its input.
//
// usage: xsmp-manager

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

SmsConn client = nullptr;
bool loggingOut = false;
std::vector<IceConn> connections;

void Say(const std::string& event)
{
    std::printf("%s\n", event.c_str());
    std::fflush(stdout);
}

// Only clients on this machine, through its local socket: the manager
// listens on TCP as well, as ICE does, but none gets in that way.
Bool LocalOnly(char* host)
{
    return host && std::strncmp(host, "local/", 6) == 0 ? True : False;
}

Status RegisterClient(SmsConn conn, SmPointer, char* previousId)
{
    std::free(previousId);
    char* id = SmsGenerateClientID(conn);
    const Status status = SmsRegisterClientReply(conn, id);
    std::free(id);
    Say("registered");
    return status;
}

void InteractRequest(SmsConn conn, SmPointer, int)
{
    Say("interact-request");
    SmsInteract(conn);
}

void InteractDone(SmsConn, SmPointer, Bool cancel)
{
    Say(cancel ? "interact-done cancel" : "interact-done");
}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void SaveYourselfPhase2Request(SmsConn conn, SmPointer)
{
    SmsSaveYourselfPhase2(conn);
}

void SaveYourselfDone(SmsConn conn, SmPointer, Bool success)
{
    Say(std::string("save-yourself-done ") + (success ? "1" : "0"));
    if (loggingOut) {
        loggingOut = false;
        SmsDie(conn);
        Say("die");
    } else {
        SmsSaveComplete(conn);
    }
}

void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    if (conn == client)
        client = nullptr;
    Say("closed");
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    std::free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn conn, SmPointer)
{
    SmsReturnProperties(conn, 0, nullptr);
}

Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    client = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    *callbacks = {};
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    return 1;
}

void Watch(IceConn conn, IcePointer, Bool opening, IcePointer*)
{
    if (opening)
        connections.push_back(conn);
    else
        connections.erase(std::remove(connections.begin(), connections.end(), conn), connections.end());
}

void Command(const std::string& line)
{
    const std::string prefix = "logout ";
    if (line.compare(0, prefix.size(), prefix) != 0) {
        std::fprintf(stderr, "xsmp-manager: unknown command: %s\n", line.c_str());
        return;
    }
    const std::string style = line.substr(prefix.size());
    const int interact = style == "any" ? SmInteractStyleAny : style == "errors" ? SmInteractStyleErrors
                                                                                : SmInteractStyleNone;
    if (!client) {
        std::fprintf(stderr, "xsmp-manager: no client to log out\n");
        return;
    }
    loggingOut = true;
    SmsSaveYourself(client, SmSaveBoth, True, interact, False);
}

void Accept(IceListenObj listener)
{
    IceAcceptStatus accepted;
    IceConn conn = IceAcceptConnection(listener, &accepted);
    if (!conn)
        return;
    // The connection's setup, then the protocol's, which calls NewClient.
    IceConnectStatus status;
    while ((status = IceConnectionStatus(conn)) == IceConnectPending)
        if (IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError)
            break;
    if (status != IceConnectAccepted) {
        IceSetShutdownNegotiation(conn, False);
        IceCloseConnection(conn);
    }
}

} // namespace

int main()
{
    char error[256] = "";
    if (!SmsInitialize("kadrix-tests", "1.0", NewClient, nullptr, LocalOnly, sizeof error, error)) {
        std::fprintf(stderr, "xsmp-manager: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "xsmp-manager: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listeners[i], LocalOnly);
    IceAddConnectionWatch(Watch, nullptr);
    char* address = IceComposeNetworkIdList(count, listeners);
    Say(address);
    std::free(address);

    std::string input;
    for (;;) {
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        const std::vector<IceConn> open = connections;
        for (IceConn conn : open)
            fds.push_back({IceConnectionNumber(conn), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents) {
            char chunk[256];
            const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0)
                break;
            input.append(chunk, size_t(got));
            for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
                Command(input.substr(0, end));
        }
        for (int i = 0; i < count; ++i)
            if (fds[1 + i].revents)
                Accept(listeners[i]);
        for (size_t i = 0; i < open.size(); ++i) {
            if (!fds[1 + count + i].revents)
                continue;
            // A connection closed meanwhile has left the list.
            if (std::find(connections.begin(), connections.end(), open[i]) == connections.end())
                continue;
            if (IceProcessMessages(open[i], nullptr, nullptr) == IceProcessMessagesIOError) {
                IceSetShutdownNegotiation(open[i], False);
                IceCloseConnection(open[i]);
                Say("closed");
            }
        }
    }
    IceFreeListenObjs(count, listeners);
    return 0;
}
