/*
 * Builds the byte sequences for a serial customer display and turns caught exceptions into log
 * lines. Commands are joined with their parameters, decoded by ConstructCommand and written by
 * Send, while Print changes the code page and skips the decoding. Port must be set and InitPort
 * called before bytes can reach the device.
 */
#include "desktop/display_tpv.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/unique_fd.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/cp850.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/win1252.h"

// FIni is built from FCarpeta, so FCarpeta must stay declared before it in the class.
TDisplayTPV::TDisplayTPV(std::string carpetaDatos)
    : FCarpeta(std::move(carpetaDatos)), FIni(FCarpeta + "/DEC.ini") {
  Commands.IniFile = &FIni;
  try {
    Commands.ReadIniFile();
  } catch (const std::exception& e) {
    Log(e.what());
  }
}

void TDisplayTPV::InitPort() {
  try {
    FPuerto.Abrir(Port);
  } catch (const std::exception& e) {
    Log(e.what());
  }
}

void TDisplayTPV::Send(std::string_view bytes) {
  try {
    FPuerto.Escribir(bytes);
  } catch (const EPuertoSerie& e) {
    Log(std::string(e.what()) + " | " + std::to_string(e.Codigo));
  } catch (const std::exception& e) {
    Log(e.what());
  }
}

void TDisplayTPV::Print(std::string_view text) { Send(Win1252ToCp850(Utf8ToWin1252(text))); }

void TDisplayTPV::SendCommand(std::string_view text) { Send(ConstructCommand(text)); }

void TDisplayTPV::SetMode(char mode) {
  std::string command = FSetModeMask;
  constexpr std::string_view kMarca = "<MODE>";
  // With the default mask, mode '1' sends the hexadecimal bytes 04 01, the characters M1 and then
  // 17.
  for (std::size_t at = command.find(kMarca); at != std::string::npos; at = command.find(kMarca, at + 1))
    command.replace(at, kMarca.size(), 1, mode);
  SendCommand(command);
}

void TDisplayTPV::CursorPosition(std::uint32_t column, std::uint32_t row) {
  SendCommand(Commands.CursorPosition + static_cast<char>(column & 0xFF) + static_cast<char>(row & 0xFF));
}

void TDisplayTPV::Blink(std::string_view text) { SendCommand(Commands.Blink + Utf8ToWin1252(text)); }

void TDisplayTPV::DisplayTime(std::uint16_t hour, std::uint16_t minute) {
  if (hour > 23 || minute > 59) return;
  // Both values stay below 92, the backslash, so the decoding passes them through: 23:59 with the
  // default command sends 1F, T, 17, 3B.
  SendCommand(Commands.DisplayTime + static_cast<char>(hour) + static_cast<char>(minute));
}

void TDisplayTPV::SelectCharacterSet(char set) { SendCommand(std::string("\\04\x01I") + set + '\x0F'); }

void TDisplayTPV::TurnAnunciatorONOFF(std::uint32_t first, std::uint32_t second) {
  if (first >= RowCount || second >= ColCount) return;
  // The decoder takes two characters after a backslash, so the appended digits stay text: 1 and 12
  // send 1F 23 and the characters 112.
  SendCommand("\\1F\\23" + std::to_string(first) + std::to_string(second));
}

// Appended, never rewritten: an existing log that cannot be read is kept.
void TDisplayTPV::Log(const std::string& message) noexcept {
  // Log runs inside catch handlers and is noexcept, so an exception escaping it would end the
  // program; the line is dropped instead.
  try {
    const std::string line =
        Utf8ToWin1252(FormatDateTime("dd/mm/yyyy hh:nn:ss", RelojActual().Now()) + " | " + message) + "\r\n";
    TUniqueFd fd(::open((FCarpeta + "/display.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd.get() < 0) return;
    if (::write(fd.get(), line.data(), line.size()) < 0) return;  // the line is lost
  } catch (...) {
  }
}
