#pragma once

struct WebConnectionFunctions;
class TransportiPhoneServices;

// The engine's web request transport over the shell's connection: the
// connection functions the transport calls (WebConnectionFunctions) and the
// callbacks the connection makes, turned into the TransportiPhone's own.
const WebConnectionFunctions& GetShellWebConnectionFunctions();
TransportiPhoneServices& GetShellTransportServices();

// Installs both; at the shell's preparation.
void InstallWebRequestConnection();
