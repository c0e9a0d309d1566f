/*
 * Checks the scrambling of passwords against fixed answers, against a second implementation of the
 * client's side, and with text that cannot be decoded. ClientScramble and Desencriptar advance the
 * key by the scrambled byte and so undo each other; the answers of Encriptar follow a key that
 * advances by the plain byte, which is why its output comes back whole only for one byte. The
 * fixture captures the log, so a test can demand silence on success and one record per failure.
 */
#include "service/password_scrambler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/rtl/base64.h"
#include "platform/rtl/win1252.h"
#include "tests/service/log_capture.h"

namespace {

// The high byte, 0x5A, is what the first character is XORed with.
constexpr std::uint16_t kSeed = 0x5A3C;

TScramblerSettings TestSettings() { return {kSeed, "Plus01", "Slash02", "Eq03"}; }

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains from is not
  // replaced again.
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// How a mobile client builds FIELD_PASS: the key advances by the byte it sends.
std::string ClientScramble(const std::string& utf8, const TScramblerSettings& s,
                           std::uint16_t seed) {
  std::string bytes = Utf8ToWin1252(utf8);
  std::uint16_t key = seed;
  // For "abcd" the key goes 0x5A3C, 0x5A77, 0x5AAF, 0x5AE8; its high byte stays 0x5A and gives 3B
  // 38 39 3E, "Ozg5Pg==". Adding the plain bytes instead reaches 0x5B62 before the "d", which
  // becomes 3F: the "Ozg5Pw" of Encriptar.
  for (char& b : bytes) {
    b = static_cast<char>(static_cast<std::uint8_t>(b) ^ (key >> 8));
    // The key wraps at 16 bits. The cast to an unsigned byte matters: a negative char would lower
    // the key for characters such as "ñ".
    key = static_cast<std::uint16_t>(key + static_cast<std::uint8_t>(b));
  }
  std::string text = EncodeBase64(bytes);
  // Tokens hold only letters and digits, so a later replacement finds no "/" or "=" inside an
  // earlier token.
  text = Replace(text, "+", s.token1);
  text = Replace(text, "/", s.token2);
  return Replace(text, "=", s.token3);
}

}  // namespace

class PasswordScrambler : public LogCaptureTest {
 protected:
  // Fixed settings, so the known answers do not depend on the defaults.
  TPasswordScrambler scrambler_{TestSettings()};
};

TEST_F(PasswordScrambler, EncriptarKnownAnswers) {
  // Hand-checked: seed 0x5A3C, "a" -> 0x61 ^ 0x5A = 0x3B -> "Ow==".
  struct Case { const char* plain; const char* scrambled; } cases[] = {
      {"", ""},
      {"a", "OwEq03Eq03"},
      {"abcd", "Ozg5PwEq03Eq03"},  // 4 bytes: Base64 ends "==", so two token 3
      {"Secreto123", "CT40EH9eJ1tveyWd39Df17"},
      {"ñandú", "qzo1P6YEq03"},
      {"d_d8pcwf", "PgUPlus01YysSlash02KzoEq03"},  // Base64 "PgU+Yys/Kzo="
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scrambler_.Encriptar(c.plain, kSeed), c.scrambled) << c.plain;
    // The same call twice must agree: no key is carried over from one call to the next.
    EXPECT_EQ(scrambler_.Encriptar(c.plain, kSeed), scrambler_.Encriptar(c.plain, kSeed));
  }
  // Seed 0: the first bytes keep their value while the key stays below 256.
  EXPECT_EQ(scrambler_.Encriptar("ab", 0), "YWIEq03");
  EXPECT_TRUE(Records().empty());
}

TEST_F(PasswordScrambler, DesencriptarKnownAnswers) {
  struct Case { const char* scrambled; const char* plain; } cases[] = {
      {"", ""},
      {"OwEq03Eq03", "a"},
      {"Ozg5PgEq03Eq03", "abcd"},
      {"CT08HO9gOUivufKb71Ca76", "Secreto123"},
      {"qzs1P6EEq03", "ñandú"},
      {"NzkSlash02LiUPlus01YjoEq03", "mcet~e9a"},  // Base64 "Nzk/LiU+Yjo="
      // Output of Encriptar: only the first byte is sure to come back.
      {"Ozg5PwEq03Eq03", "abce"},
      {"CT40EH9eJ1tveyWd39Df17", "Secsdsh742"},
      {"qzo1P6YEq03", "ñ`ndý"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scrambler_.Desencriptar(c.scrambled, kSeed), c.plain) << c.scrambled;
  EXPECT_TRUE(Records().empty());
}

TEST_F(PasswordScrambler, UndoesTheMobileClientsScrambling) {
  const TPasswordScrambler defaults;
  const std::uint16_t default_seed = defaults.Settings().seed;
  // Includes characters of several UTF-8 bytes that become a single Windows-1252 byte, and a run
  // of high bytes that soon carries into the key's high byte: the third "Ñ" already meets 0x5B.
  for (const char* password : {"a", "ñ", "Secreto123", "contraseña", "€uro 2024", "ÑÑÑÑÑÑÑÑ"}) {
    EXPECT_EQ(scrambler_.Desencriptar(ClientScramble(password, TestSettings(), kSeed), kSeed),
              password);
    EXPECT_EQ(defaults.Desencriptar(ClientScramble(password, defaults.Settings(), default_seed),
                                    default_seed),
              password);
  }
  EXPECT_TRUE(Records().empty());
}

TEST_F(PasswordScrambler, OneByteTextComesBack) {
  // The first byte depends on the seed alone, so both ways of advancing the key agree on it. All
  // 256 values are tried, the zero byte included.
  for (int b = 0; b < 256; ++b) {
    const std::string text = Win1252ToUtf8(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(scrambler_.Desencriptar(scrambler_.Encriptar(text, kSeed), kSeed), text) << b;
  }
}

TEST_F(PasswordScrambler, MalformedTextLogsAndGivesEmpty) {
  // A client's "Secreto123", which decodes, with a character it never sends.
  const std::string bueno = ClientScramble("Secreto123", TestSettings(), kSeed);
  // Proves the base text good, so the variants below fail because of the added character alone.
  ASSERT_EQ(scrambler_.Desencriptar(bueno, kSeed), "Secreto123");
  const std::string bad[] = {
      "ABCDEFGHI",           // 9 characters, no token
      "Ozg5Pw-q",            // outside the alphabet
      "OwEq03Eq03Eq03Eq03",  // "Ow======"
      bueno.substr(0, 4) + " " + bueno.substr(4),
      bueno.substr(0, 8) + "\n" + bueno.substr(8),
      bueno + "\r\n",
      " " + bueno,
      bueno.substr(0, 4) + "\t" + bueno.substr(4),
      bueno.substr(0, 4) + "*" + bueno.substr(4),
  };
  for (const std::string& text : bad) EXPECT_EQ(scrambler_.Desencriptar(text, kSeed), "") << text;
  const auto records = Records();
  // Exactly one record per bad text, in the same order, which lets the loop pair records[i] with
  // bad[i].
  ASSERT_EQ(records.size(), std::size(bad));
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].kind, TLogKind::Main);
    EXPECT_EQ(records[i].nivel, 0);
    EXPECT_EQ(records[i].usuario, "Sistema");
    EXPECT_EQ(records[i].bd, "-");
    EXPECT_EQ(records[i].mensaje.rfind("Error desencriptando: ", 0), 0u) << records[i].mensaje;
    // A reason has to follow the prefix.
    EXPECT_GT(records[i].mensaje.size(), std::string("Error desencriptando: ").size());
    EXPECT_EQ(records[i].mensaje.find(bad[i]), std::string::npos);  // no secret in the log
  }
}

TEST(PasswordScramblerSettings, DefaultsHaveTheRequiredShape) {
  const TScramblerSettings defaults;
  EXPECT_NO_THROW(ValidarScramblerSettings(defaults));
  EXPECT_EQ(defaults.token1.size(), 6u);
  EXPECT_EQ(defaults.token2.size(), 7u);
  EXPECT_EQ(defaults.token3.size(), 4u);
}

TEST(PasswordScramblerSettings, RejectsBadTokens) {
  struct Case { const char *token1, *token2, *token3; } cases[] = {
      {"Plus0", "Slash02", "Eq03"},     // short
      {"Plus01", "Slash021", "Eq03"},   // long
      {"Plus01", "Slash02", ""},        // empty
      {"Plus-1", "Slash02", "Eq03"},    // not a letter or digit
      {"Plus01", "Slash 2", "Eq03"},    //
      {"Plusñ", "Slash02", "Eq03"},     // 6 bytes, not ASCII
      {"Plus01", "xPlus01", "Eq03"},    // token 2 contains token 1
      {"Plus01", "SlEq03h", "Eq03"},    // token 2 contains token 3
      {"PEq03l", "Slash02", "Eq03"},    // token 1 contains token 3
  };
  // The seed is the usual one, so only the tokens can cause the throw. A token within another is
  // refused because the text could be read two ways: "xPlus01" as "/" or as "x+".
  for (const auto& c : cases) {
    const TScramblerSettings settings{kSeed, c.token1, c.token2, c.token3};
    EXPECT_THROW(ValidarScramblerSettings(settings), std::invalid_argument) << c.token1 << " "
                                                                            << c.token2 << " "
                                                                            << c.token3;
    // The constructor has to refuse the same settings, so no scrambler can exist with them.
    EXPECT_THROW(TPasswordScrambler{settings}, std::invalid_argument);
  }
}
