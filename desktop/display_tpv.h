// TDisplayTPV: a customer pole display (two lines facing the customer at a point
// of sale) on a serial port. Text is sent in code page 850; the 19 control
// commands come from TESCCommands, replaced from DEC.ini in the data folder.
// No operation raises: every error is appended to display.log in the data folder
// as "dd/mm/yyyy hh:nn:ss | message", send errors followed by " | " and the
// errno, and the display simply does not get the bytes.
//
// One thread (a point-of-sale window's); no locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/comandos_esc.h"
#include "desktop/puerto_serie.h"
#include "platform/rtl/ini_file.h"

class TDisplayTPV {
 public:
  // `carpetaDatos`: the folder of Quenvar.ini, where DEC.ini and display.log lie.
  // DEC.ini is read once, here.
  explicit TDisplayTPV(std::string carpetaDatos);

  // The device path of the serial port, e.g. /dev/ttyUSB0.
  std::string Port;
  std::uint32_t ColCount = 20;
  std::uint32_t RowCount = 2;
  TESCCommands Commands;

  // Opens and sets up Port, closing a port opened before.
  void InitPort();
  // The bytes as they are.
  void Send(std::string_view bytes);
  // UTF-8 text, sent in code page 850 (no escape notation).
  void Print(std::string_view text);
  // Escape notation (8-bit text) to bytes.
  static std::string ConstructCommand(std::string_view text) { return ASCIITOHEX(text); }

  // The mode command: SetModeMask with "<MODE>" replaced by `mode`.
  void SetMode(char mode);
  void SetSetModeMask(std::string mask) { FSetModeMask = std::move(mask); }
  const std::string& SetModeMask() const { return FSetModeMask; }

  void CursorRight() { SendCommand(Commands.CursorRight); }
  void CursorLeft() { SendCommand(Commands.CursorLeft); }
  void CursorUp() { SendCommand(Commands.CursorUp); }
  void CursorDown() { SendCommand(Commands.CursorDown); }
  void CursorMostRight() { SendCommand(Commands.CursorMostRight); }
  void CursorMostLeft() { SendCommand(Commands.CursorMostLeft); }
  void CursorHome() { SendCommand(Commands.CursorHome); }
  void CursorBottom() { SendCommand(Commands.CursorBottom); }
  void Clear() { SendCommand(Commands.Clear); }
  void ClearCursorLine() { SendCommand(Commands.ClearCursorLine); }
  void Initialize() { SendCommand(Commands.Initialize); }
  void SelectOverwriteMode() { SendCommand(Commands.SelectOverwriteMode); }
  void SelectVerticalScrollMode() { SendCommand(Commands.SelectVerticalScrollMode); }
  void SelectHorizontalScrollMode() { SendCommand(Commands.SelectHorizontalScrollMode); }
  void SelfTest() { SendCommand(Commands.SelfTest); }
  void DisplayTimeContinuously() { SendCommand(Commands.DisplayTimeContinuously); }

  // The command followed by the column's and the row's low bytes (no range check).
  void CursorPosition(std::uint32_t column, std::uint32_t row);
  // The command followed by the UTF-8 text.
  void Blink(std::string_view text);
  // Nothing for an hour above 23 or a minute above 59.
  void DisplayTime(std::uint16_t hour, std::uint16_t minute);
  void SelectCharacterSet(char set);
  // "\1F\23" and the two numbers in decimal; nothing unless first < RowCount and
  // second < ColCount.
  void TurnAnunciatorONOFF(std::uint32_t first, std::uint32_t second);

 private:
  // The text (commands and parameters) through the escape notation, sent.
  void SendCommand(std::string_view text);
  void Log(const std::string& line) noexcept;

  std::string FCarpeta;
  TIniFile FIni;
  TPuertoSerie FPuerto;
  std::string FSetModeMask{"\x04\x01M<MODE>\x17"};
};
