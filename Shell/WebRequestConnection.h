#pragma once

struct WebConnectionFunctions;
struct ServerCertificateParsing;
class TransportiPhoneServices;

// The engine's web request transport over the shell's connection: the
// connection functions the transport calls (WebConnectionFunctions) and the
// callbacks the connection makes, turned into the TransportiPhone's own.
const WebConnectionFunctions& GetShellWebConnectionFunctions();
TransportiPhoneServices& GetShellTransportServices();
// The server certificate parsed into the TLS layer's certificate list (and
// that list freed), for the transport's certificate handler.
const ServerCertificateParsing& GetShellServerCertificateParsing();

// Installs the three; at the shell's preparation.
void InstallWebRequestConnection();
