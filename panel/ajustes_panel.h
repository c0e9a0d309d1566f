// The settings the configuration dialog edits in Quenvar.ini, with the dialog's
// defaults and its write order (the service keeps its own defaults, e.g. 30 for
// "Cantidad"). Read and written only through the data module's TIniFile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TIniFile;

struct TAjustesPanel {
  // "DataSnap Server" and "Exportacion datos": the boxes' texts.
  std::string HttpPort = "8084";
  bool Https = true;
  std::string MaxMBDoc = "5";
  std::string MaxMem = "500";
  std::string NumItems = "500";
  std::string NumClientes = "100";
  std::string NumArticulos = "100";
  std::string NumDocs = "50";
  // "No-Ip"
  bool HabilitarNoIp = false;
  std::string NoIpHost, NoIpUsuario, NoIpPassword;  // the password in clear
  // "Email avisos"
  std::string Destinatarios, Remitente;
  std::string DirRemitente = "avisos@varenko-software.es";
  std::string SMTP;
  std::string SMTPPort = "587";
  std::string Usuario, Password;  // the password in clear
  bool TLS = false;
  int SSL = 3;     // index of "SSLv2" … "TLSv1_2"; any stored value is kept
  bool Autenticacion = false;
  std::string Cantidad = "1";
  int Medida = 0;  // index of "Minutos", "Horas", "Dias"; any stored value is kept
  bool HabilitarEnvio = false;
  bool MostrarNombreComercial = false;
};

// Every key with the dialog's default for a missing or unreadable one. A stored
// password that is not UUE reads as empty.
TAjustesPanel LeerAjustesPanel(const TIniFile& ini);

// The refusal of a save: "La memoria a utilizar no puede pasar de 2GB", or
// "'<texto>' no es un valor entero válido" for the first numeric box that holds no
// integer; nullopt when every key may be written.
std::optional<std::string> ValidarAjustesPanel(const TAjustesPanel& ajustes);

// Writes every key in the table's order (call after ValidarAjustesPanel). The
// passwords go as UUE with blank fill; a line break in a text becomes a blank.
void GuardarAjustesPanel(TIniFile& ini, const TAjustesPanel& ajustes);
