/*
 * Turns the fields of a mail and its UTF-8 body into message text whose lines end in CRLF.
 * ComposeMailText drives the rest: names and subject pass through the header encoder, which picks
 * plain, quoted or encoded form, and the body passes through quoted-printable one line at a time.
 * The functions share no mutable state. The date comes in as an argument, and MailDateNow produces
 * one in the expected form.
 */
#include "platform/net/mime_text.h"

#include <chrono>
#include <ctime>

#include "platform/rtl/base64.h"

namespace {

constexpr std::size_t kMaxPlainHeader = 70;
// A multiple of 3, so a full chunk becomes 39 / 3 * 4 = 52 characters with no "=" padding.
constexpr std::size_t kEncodedWordBytes = 39;  // 52 Base64 characters + 12 of framing: fits after "Subject: "
constexpr std::size_t kMaxQpLine = 76;

bool IsPrintableAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

bool HasPhraseSpecials(std::string_view text) {
  return text.find_first_of("()<>[]:;@\\,.\"") != std::string_view::npos;
}

// Tests run from the highest range down. A stray continuation byte counts as 1, so the caller
// moves forward on malformed text too.
std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::string EncodedWords(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    // Takes whole characters while they fit: of twenty 3-byte characters, 13 (39 bytes) go into
    // the first word and the other 7 into the second.
    while (end < text.size()) {
      std::size_t len = Utf8SequenceLength(static_cast<unsigned char>(text[end]));
      // A sequence cut off by the end of the text is clipped to the bytes that are left.
      if (end + len > text.size()) len = text.size() - end;
      if (end - pos + len > kEncodedWordBytes && end > pos) break;
      end += len;
    }
    // The blank after CRLF marks a continuation of the same header; mail readers drop white space
    // between adjacent encoded words, so the split leaves no gap.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + EncodeBase64(text.substr(pos, end - pos)) + "?=";
    pos = end;
  }
  return out;
}

void AppendQpLine(std::string_view line, std::string& out) {
  static const char kHex[] = "0123456789ABCDEF";
  std::size_t width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    bool last = i + 1 == line.size();
    std::string piece;
    if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
      piece.assign(1, static_cast<char>(c));
    } else {
      piece = {'=', kHex[c >> 4], kHex[c & 15]};
    }
    // Keep room for the soft break "=" unless this piece ends the line.
    std::size_t limit = last ? kMaxQpLine : kMaxQpLine - 1;
    // An escape moves to the next line whole: at width 74 a three-character piece would reach 77,
    // so the soft break comes first.
    if (width + piece.size() > limit) {
      out += "=\r\n";
      width = 0;
    }
    out += piece;
    width += piece.size();
  }
}

}  // namespace

// CR, LF and other control characters fail the printable test and end up inside Base64, so the
// text cannot start a header line of its own.
std::string EncodeHeaderText(std::string_view text, bool phrase) {
  if (IsPrintableAscii(text) && text.size() <= kMaxPlainHeader) {
    if (!phrase || !HasPhraseSpecials(text)) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted + "\"";
  }
  return EncodedWords(text);
}

std::string FormatMailbox(std::string_view name, std::string_view address) {
  std::string mailbox;
  if (!name.empty()) mailbox = EncodeHeaderText(name, true) + " ";
  return mailbox + "<" + std::string(address) + ">";
}

std::string EncodeQuotedPrintable(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    AppendQpLine(line, out);
    if (end == std::string_view::npos) break;
    out += "\r\n";
    // CRLF is skipped as one break: for "a\r\nb" the next line starts at 3, not 2, which would add
    // an empty line.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return out;
}

std::string ComposeMailText(const TSmtpMail& mail, std::string_view date) {
  std::string text;
  text += "Date: " + std::string(date) + "\r\n";
  text += "From: " + FormatMailbox(mail.FromName, mail.FromAddress) + "\r\n";
  text += "To: " + FormatMailbox(mail.ToName, mail.ToAddress) + "\r\n";
  text += "Subject: " + EncodeHeaderText(mail.Subject, false) + "\r\n";
  text += "MIME-Version: 1.0\r\n";
  text += "Content-Type: text/plain; charset=UTF-8\r\n";
  text += "Content-Transfer-Encoding: quoted-printable\r\n";
  text += "\r\n";
  text += EncodeQuotedPrintable(mail.Body);
  // An empty body adds nothing here, since the text already ends with the CRLF of the blank line.
  if (!text.ends_with("\r\n")) text += "\r\n";
  return text;
}

std::string MailDateNow() {
  // Fixed English names keep the date independent of the process locale.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  auto two = [](int v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); };
  return std::string(kDays[utc.tm_wday]) + ", " + two(utc.tm_mday) + " " + kMonths[utc.tm_mon] + " " +
         std::to_string(utc.tm_year + 1900) + " " + two(utc.tm_hour) + ":" + two(utc.tm_min) + ":" +
         two(utc.tm_sec) + " +0000";
}
