// The settings the configuration dialog edits in Quenvar.ini, with its write
// order. A missing key shows, and is written as, the service's own default
// (service/ajustes_defecto.h). Read and written only through the data module's
// TIniFile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "service/ajustes_defecto.h"

class TIniFile;

struct TAjustesPanel {
  // "DataSnap Server" and "Exportacion datos": the boxes' texts.
  std::string HttpPort = std::to_string(ajustes_defecto::kHttpPort);
  bool Https = ajustes_defecto::kHttps;
  std::string MaxMBDoc = std::to_string(ajustes_defecto::kMaxMBDoc);
  std::string MaxMem = std::to_string(ajustes_defecto::kMaxMem);
  std::string NumItems = std::to_string(ajustes_defecto::kNumItems);
  std::string NumClientes = std::to_string(ajustes_defecto::kNumClientes);
  std::string NumArticulos = std::to_string(ajustes_defecto::kNumArticulos);
  std::string NumDocs = std::to_string(ajustes_defecto::kNumDocs);
  // "No-Ip"
  bool HabilitarNoIp = false;
  std::string NoIpHost, NoIpUsuario, NoIpPassword;  // the password in clear
  // "Email avisos"
  std::string Destinatarios, Remitente;
  std::string DirRemitente;
  std::string SMTP;
  std::string SMTPPort = std::to_string(ajustes_defecto::kSMTPPort);
  std::string Usuario, Password;  // the password in clear
  bool TLS = false;
  int SSL = ajustes_defecto::kSSL;  // index of "SSLv2" … "TLSv1_2"; any stored value is kept
  bool Autenticacion = false;
  std::string Cantidad = std::to_string(ajustes_defecto::kCantidad);
  int Medida = ajustes_defecto::kMedida;  // index of "Minutos", "Horas", "Dias"; any stored value is kept
  bool HabilitarEnvio = false;
  bool MostrarNombreComercial = false;
};

// Every key, with the default above for a missing or unreadable one. A stored
// password that is not UUE reads as empty.
TAjustesPanel LeerAjustesPanel(const TIniFile& ini);

// The refusal of a save: "La memoria a utilizar no puede pasar de 2GB", or
// "'<texto>' no es un valor entero válido" for the first numeric box that holds no
// integer; nullopt when every key may be written.
std::optional<std::string> ValidarAjustesPanel(const TAjustesPanel& ajustes);

// Writes every key in the table's order (call after ValidarAjustesPanel). The
// passwords go as UUE with blank fill; a line break in a text becomes a blank.
void GuardarAjustesPanel(TIniFile& ini, const TAjustesPanel& ajustes);
