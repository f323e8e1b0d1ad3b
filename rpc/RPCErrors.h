// Error codes of the remote-call transport (1002-1049) and their texts.
//
// The texts keep the wording users and support already know, "Winsock"
// included, even though the sockets here are POSIX ones. The codes of the
// secure channel (1025, 1029, 1031, 1035) and of the sender's size check
// (1005) fill numbers the older transport left unused.
#pragma once

#include <cstdint>

// Connection (TRPC).
constexpr uint16_t erRPCCallException = 1002;      // "Exception on RPC call %d (Winsock error %s)"
constexpr uint16_t erRPCNotifyException = 1003;    // "Exception on RPC notification %d (Winsock error %s)"
constexpr uint16_t erRPCReplySend = 1004;          // "Error sending RPC reply (Winsock error %d)"
constexpr uint16_t erRPCPacketTooLarge = 1005;     // the sender refuses a packet over the limit
constexpr uint16_t erRPCNotifySend = 1006;         // "RPC notification failed (Winsock error %d)"
constexpr uint16_t erRPCPingSend = 1007;           // "RPC ping failed (Winsock error %d)"
constexpr uint16_t erRPCReadEvent = 1008;          // "Error receiving RPC data from %s (Winsock error %d)"
constexpr uint16_t erRPCReceive = 1009;            // receiving failed, or a header out of bounds
constexpr uint16_t erRPCWriteEvent = 1010;         // "Error sending RPC data to %s (Winsock error %d)"
constexpr uint16_t erRPCSend = 1011;               // the same text: sending failed
constexpr uint16_t erRPCClosed = 1012;             // the peer closed, or the connection broke
constexpr uint16_t erRPCConnectWindow = 1013;      // API-call error "CreateWindowEx"
constexpr uint16_t erRPCConnectSocket = 1014;      // API-call error "Socket"
constexpr uint16_t erRPCConnectBind = 1015;        // API-call error "Bind"
constexpr uint16_t erRPCResolveStart = 1016;       // "Error resolving IP address for \"%s\" (Winsock error %d)"
constexpr uint16_t erRPCResolve = 1017;            // the same text: the look-up failed
constexpr uint16_t erRPCConnectSelect = 1018;      // API-call error "WSAAsyncSelect"
constexpr uint16_t erRPCConnectCall = 1019;        // "Error connecting to \"%s\" (Winsock error %d)"
constexpr uint16_t erRPCConnectEvent = 1020;       // the same text: the connect attempt failed
constexpr uint16_t erRPCConnectException = 1021;   // "Exception whilst connecting to \"%s\" (Winsock error %s)"
constexpr uint16_t erRPCAcceptSelect = 1022;       // API-call error "WSAAsyncSelect"
constexpr uint16_t erRPCAcceptException = 1023;    // "Exception whilst accepting connection (Winsock error %s)"
constexpr uint16_t erRPCAcceptWindow = 1024;       // API-call error "CreateWindowEx"
constexpr uint16_t erTlsFailed = 1025;             // the secure channel could not be set up, or broke
constexpr uint16_t erRPCAnnounce = 1026;           // API-call error "PostMessage"
constexpr uint16_t erRPCSocketWindow = 1027;       // "Exception (Winsock error %s)"
constexpr uint16_t erRPCDispatchWindow = 1028;     // "TRPC.MainWndProc msg=%d (%s)"
constexpr uint16_t erTlsPinMismatch = 1029;        // the server shows another certificate than before
constexpr uint16_t erRPCListenerWindow = 1030;     // "TRPCServer.WinSockWndProc msg=%d (%s)"
constexpr uint16_t erTlsTimeout = 1031;            // the secure channel was not set up in time
constexpr uint16_t erRPCDisconnectClient = 1032;   // "TRPCServer.RPCDisconnectClient (%s)"
constexpr uint16_t erSocketThreadException = 1033; // "Exception msg=%d wParam=%d lParam=%d (%s)"
constexpr uint16_t erRPCUnknownTag = 1034;         // "Unknown RPC tag %d (Winsock error %s)"
constexpr uint16_t erTlsSetup = 1035;              // certificates or the secure channel's setup failed
constexpr uint16_t erThreadCallNotProcessed = 1036;  // "Thread call not processed"
constexpr uint16_t erThreadCallException = 1037;     // "Winsock thread call exception (%s)"
constexpr uint16_t erRPCCannotConnect = 1038;      // "RPC cannot start Winsock connection"
constexpr uint16_t erRPCCannotAccept = 1039;       // "RPC cannot start accepting Winsock connections"

// Listener (TRPCServer).
constexpr uint16_t erListenNone = 1040;
constexpr uint16_t erListenSome = 1041;
constexpr uint16_t erRPCWriteException = 1042;     // "Exception writing data to %s (%s)"
constexpr uint16_t erRPCReadException = 1043;      // "Exception receiving RPC data from %s (%s)"
constexpr uint16_t erListenAccept = 1044;          // "WinSock Accept failed %d"
constexpr uint16_t erListenBind = 1045;            // "Cannot bind socket to %s (Winsock error %d)"
constexpr uint16_t erListenSocket = 1046;          // "Cannot create socket (Winsock error %d)"
constexpr uint16_t erListenSelect = 1047;          // "WSAAsyncSelect error (%d)"
constexpr uint16_t erListenListen = 1048;          // "Cannot listen on socket %s (%d)"
constexpr uint16_t erListenResolve = 1049;         // "Cannot resolve %s to an IP address (Winsock error %d)"

// Texts with placeholders (fmt::sprintf).
namespace rpctext {
inline constexpr const char* CallException = "Exception on RPC call %d (Winsock error %s)";
inline constexpr const char* NotifyException = "Exception on RPC notification %d (Winsock error %s)";
inline constexpr const char* ReplySend = "Error sending RPC reply (Winsock error %d)";
inline constexpr const char* PacketTooLarge = "RPC packet of %d bytes is larger than the limit of %d bytes and was not sent";
inline constexpr const char* NotifySend = "RPC notification failed (Winsock error %d)";
inline constexpr const char* PingSend = "RPC ping failed (Winsock error %d)";
inline constexpr const char* Receive = "Error receiving RPC data from %s (Winsock error %d)";
inline constexpr const char* HeaderOver = "Error receiving RPC header over 1Mb from %s";
inline constexpr const char* HeaderOverLimit = "Error receiving RPC header of %d bytes from %s (at most %d bytes are taken before logon)";
inline constexpr const char* SendBacklog = "Error sending RPC data to %s (it takes nothing: %d bytes wait to be sent)";
inline constexpr const char* HeaderUnder = "Error receiving RPC header under 10 bytes from %s";
inline constexpr const char* NotWholeBlocks = "Error receiving RPC data from %s (enciphered packet of %d bytes is not a whole number of blocks)";
inline constexpr const char* BadKey = "Error receiving RPC data from %s (the key packet holds an unusable key)";
inline constexpr const char* Send = "Error sending RPC data to %s (Winsock error %d)";
inline constexpr const char* Closed = "Connection with \"%s\" closed after %s";
inline constexpr const char* Lost = "Connection with \"%s\" lost after %s (Winsock error %d)";
inline constexpr const char* ResolveError = "Error resolving IP address for \"%s\" (Winsock error %d)";
inline constexpr const char* ConnectError = "Error connecting to \"%s\" (Winsock error %d)";
inline constexpr const char* ConnectException = "Exception whilst connecting to \"%s\" (Winsock error %s)";
inline constexpr const char* AcceptException = "Exception whilst accepting connection (Winsock error %s)";
inline constexpr const char* SocketWindow = "Exception (Winsock error %s)";
inline constexpr const char* DispatchWindow = "TRPC.MainWndProc msg=%d (%s)";
inline constexpr const char* UnknownTag = "Unknown RPC tag %d (Winsock error %s)";
inline constexpr const char* CannotConnect = "RPC cannot start Winsock connection";
inline constexpr const char* CannotConnectCause = "RPC cannot start Winsock connection - %s";
inline constexpr const char* CannotAccept = "RPC cannot start accepting Winsock connections";
inline constexpr const char* CannotAcceptCause = "RPC cannot start accepting Winsock connections - %s";
inline constexpr const char* WriteException = "Exception writing data to %s (%s)";
inline constexpr const char* ReadException = "Exception receiving RPC data from %s (%s)";
inline constexpr const char* SocketThreadException = "Exception msg=%d wParam=%d lParam=%d (%s)";

// The secure channel: what went wrong in words a user can act on.
inline constexpr const char* TlsHandshake = "Secure connection with %s could not be set up (%s)";
inline constexpr const char* TlsBroken = "Secure connection with %s failed (%s)";
inline constexpr const char* TlsTimeout = "Secure connection with %s was not set up within %d seconds";
inline constexpr const char* TlsPinMismatch =
    "The server %s shows a different certificate from the one it showed when this computer first "
    "connected to it, so the connection was refused. If the server was set up again, remove the "
    "line for %s from \"%s\" and connect again";
inline constexpr const char* TlsSetup = "Cannot prepare secure connections (%s)";

// Listener.
inline constexpr const char* ListenNone =
    "Local server unable to accept connections on any of the configured ports (%s)\r\n"
    "Please shutdown the programs which are using these ports and try again";
inline constexpr const char* ListenSome =
    "Local server unable to accept connections on these ports %s\r\nConnections are still possible with these ports %s";
inline constexpr const char* ListenerWindow = "TRPCServer.WinSockWndProc msg=%d (%s)";
inline constexpr const char* DisconnectClient = "TRPCServer.RPCDisconnectClient (%s)";
inline constexpr const char* ListenAccept = "WinSock Accept failed %d";
inline constexpr const char* ListenBind = "Cannot bind socket to %s (Winsock error %d)";
inline constexpr const char* ListenSocket = "Cannot create socket (Winsock error %d)";
inline constexpr const char* ListenSelect = "WSAAsyncSelect error (%d)";
inline constexpr const char* ListenListen = "Cannot listen on socket %s (%d)";
inline constexpr const char* ListenResolve = "Cannot resolve %s to an IP address (Winsock error %d)";
}  // namespace rpctext
