/*
 * Builds the link's parts in member declaration order, which must stay as it is: the client reads
 * the stored settings, the account uses the client and the calendar points to the account.
 */
#include "service/google_link.h"

#include <utility>

TGoogleLink::TGoogleLink(TGoogleSettings ajustes, TGoogleTokenStore tokens, const TClock& clock)
    : ajustes_(std::move(ajustes)),
      tokens_(std::move(tokens)),
      http_(ajustes_.Net),
      cuenta_(http_, ajustes_.Endpoints, clock),
      calendario_(&cuenta_) {}

bool TGoogleLink::LoginGoogle() noexcept { return ::LoginGoogle(cuenta_, ajustes_, tokens_); }
