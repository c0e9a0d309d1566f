// The text of a plain-text mail message (RFC 5322 with MIME), built from UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/smtp_client.h"

// Header text for a display phrase or subject: plain when it is short printable
// ASCII (a phrase quoted when `phrase` and it holds specials), otherwise RFC 2047
// "B" encoded words of UTF-8 cut on character boundaries, folded with CRLF + blank.
std::string EncodeHeaderText(std::string_view text, bool phrase);

// "Name <address>", or "<address>" alone when the name is empty.
std::string FormatMailbox(std::string_view name, std::string_view address);

// Quoted-printable with CRLF line ends (LF, CR and CRLF in the input are line
// breaks), lines of at most 76 characters, trailing blanks encoded.
std::string EncodeQuotedPrintable(std::string_view text);

// Headers (Date as given, From, To, Subject, MIME-Version, Content-Type,
// Content-Transfer-Encoding), a blank line and the encoded body; CRLF throughout,
// without the final "." line. `date` is an RFC 5322 date text.
std::string ComposeMailText(const TSmtpMail& mail, std::string_view date);

// The current time as an RFC 5322 date in UTC ("Tue, 03 Jan 2023 10:00:00 +0000").
std::string MailDateNow();
