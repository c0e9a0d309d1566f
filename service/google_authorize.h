// The authorisation command (TavenorServerSvc --google-authorize): obtains the
// Google authorisation code and refresh token that the service's login needs and
// stores them in the system database's CONFIG.
//
// It runs OAuth's loopback flow for installed applications: listens on
// 127.0.0.1 at a free port, prints the consent address (calendar scope, offline
// access, PKCE S256 with a random verifier, a random state, the loopback
// redirect) and waits, up to the settings' consent time-out, for either
//   - the browser's redirect to the loopback address, or
//   - the redirected address pasted by the administrator as one line of input
//     (for a browser on another machine).
// A redirect whose state differs is refused and the wait goes on; an error
// from Google ends the command. The code is exchanged at once (with the
// verifier) and the code and refresh token are stored (TGoogleTokenStore).
// Nothing secret is printed.
#pragma once

#include <iosfwd>

class IHttpClient;
class TGoogleTokenStore;
class TTavenorServerData;
struct TGoogleSettings;

// `entrada` is a readable file descriptor (the console: 0); it is read, never
// closed, and its end of file only stops that source. Messages go to `salida`.
// Returns 0 when the tokens are stored, 1 otherwise.
int GoogleAuthorize(const TGoogleSettings& ajustes, const IHttpClient& http, TGoogleTokenStore& tokens,
                    int entrada, std::ostream& salida);

// The command over the data module: settings from its Quenvar.ini, the system
// database's CONFIG, standard input and output.
int GoogleAuthorizeCommand(TTavenorServerData& data);
