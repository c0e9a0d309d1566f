/*
 * Carries the panel's settings from the ini file to the dialog and back, with most numbers held as
 * the text of their boxes. LeerAjustesPanel fills the record, ValidarAjustesPanel checks the
 * edited texts, and GuardarAjustesPanel converts and writes them. The save relies on the check: a
 * text that is no integer would raise midway, after earlier keys had been written. A new setting
 * has to be added to both the reading and the writing, and to the check if it is a number held as
 * text.
 */
#include "panel/ajustes_panel.h"

#include "platform/rtl/ini_file.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/uue.h"

namespace {

constexpr const char* kServidor = "DataSnap Server";
constexpr const char* kExportacion = "Exportacion datos";
constexpr const char* kNoIp = "No-Ip";
constexpr const char* kCorreo = "Email avisos";

// Both password sections use the key "Password", so the section tells them apart. A decoding error
// is swallowed here so that one damaged value does not stop the other settings from being read.
std::string Clave(const TIniFile& ini, const char* seccion) {
  try {
    return DecodeUUE(ini.ReadString(seccion, "Password", ""));
  } catch (...) {
    return {};
  }
}

// One line of the file per key, whatever was pasted into the box.
std::string UnaLinea(std::string texto) {
  // In an ini file a line break would end the value and the rest would be read as a line of its
  // own. Each character is replaced singly, so "a\r\nb" gets two blanks.
  for (char& c : texto)
    if (c == '\r' || c == '\n') c = ' ';
  return texto;
}

// Raises on a text that is no integer, so the text must have passed ValidarAjustesPanel.
std::int32_t Numero(const std::string& texto) { return StrToInt(texto); }

}  // namespace

TAjustesPanel LeerAjustesPanel(const TIniFile& ini) {
  TAjustesPanel a;
  // Each call passes the field's own initial text as the default, so a field must be read while it
  // still holds that default. The number goes back to text through to_string, so the box shows its
  // plain decimal form.
  const auto entero = [&ini](const char* seccion, const char* clave, const std::string& def) {
    return std::to_string(ini.ReadInteger(seccion, clave, StrToInt(def)));
  };
  a.HttpPort = entero(kServidor, "HttpPort", a.HttpPort);
  a.Https = ini.ReadBool(kServidor, "Habilitar https", a.Https);
  a.MaxMBDoc = entero(kServidor, "MaxMBDoc", a.MaxMBDoc);
  a.MaxMem = entero(kServidor, "MaxMem", a.MaxMem);
  a.NumItems = entero(kExportacion, "NumItems", a.NumItems);
  a.NumClientes = entero(kExportacion, "NumClientes", a.NumClientes);
  a.NumArticulos = entero(kExportacion, "NumArticulos", a.NumArticulos);
  a.NumDocs = entero(kExportacion, "NumDocs", a.NumDocs);
  a.HabilitarNoIp = ini.ReadBool(kNoIp, "HabilitarNoIp", false);
  a.NoIpHost = ini.ReadString(kNoIp, "Host", "");
  a.NoIpUsuario = ini.ReadString(kNoIp, "Usuario", "");
  a.NoIpPassword = Clave(ini, kNoIp);
  a.Destinatarios = ini.ReadString(kCorreo, "Destinatarios", "");
  a.Remitente = ini.ReadString(kCorreo, "Remitente", "");
  a.DirRemitente = ini.ReadString(kCorreo, "DirRemitente", "");
  a.SMTP = ini.ReadString(kCorreo, "SMTP", "");
  // The mail port is handled as plain text throughout: it is read and written as a string, and
  // ValidarAjustesPanel does not look at it.
  a.SMTPPort = ini.ReadString(kCorreo, "SMTPPort", a.SMTPPort);
  a.Usuario = ini.ReadString(kCorreo, "Usuario", "");
  a.Password = Clave(ini, kCorreo);
  a.TLS = ini.ReadBool(kCorreo, "TLS", false);
  a.SSL = ini.ReadInteger(kCorreo, "SSL", a.SSL);
  a.Autenticacion = ini.ReadBool(kCorreo, "Autenticacion", false);
  a.Medida = ini.ReadInteger(kCorreo, "Medida", a.Medida);
  a.Cantidad = entero(kCorreo, "Cantidad", a.Cantidad);
  a.HabilitarEnvio = ini.ReadBool(kCorreo, "HabilitarEnvio", false);
  a.MostrarNombreComercial = ini.ReadBool(kCorreo, "MostrarNombreComercial", false);
  return a;
}

std::optional<std::string> ValidarAjustesPanel(const TAjustesPanel& a) {
  std::int32_t memoria = 0;
  // Runs before the general check, so a MaxMem of 2001 is reported even if HttpPort holds "abc".
  // 2000 is accepted and a negative number gets the same message. A MaxMem that is no integer
  // falls through to the loop, which names it.
  if (TryStrToInt(a.MaxMem, memoria) && (memoria < 0 || memoria > 2000))
    return "La memoria a utilizar no puede pasar de 2GB";
  // The order of this list decides which box is named when several are wrong.
  for (const std::string* texto : {&a.HttpPort, &a.MaxMBDoc, &a.MaxMem, &a.NumItems, &a.NumClientes, &a.NumArticulos,
                                   &a.NumDocs, &a.Cantidad}) {
    std::int32_t valor = 0;
    if (!TryStrToInt(*texto, valor)) return "'" + *texto + "' no es un valor entero válido";
  }
  return std::nullopt;
}

void GuardarAjustesPanel(TIniFile& ini, const TAjustesPanel& a) {
  ini.WriteInteger(kServidor, "HttpPort", Numero(a.HttpPort));
  ini.WriteBool(kServidor, "Habilitar https", a.Https);
  ini.WriteInteger(kServidor, "MaxMBDoc", Numero(a.MaxMBDoc));
  ini.WriteInteger(kServidor, "MaxMem", Numero(a.MaxMem));
  ini.WriteInteger(kExportacion, "NumItems", Numero(a.NumItems));
  ini.WriteInteger(kExportacion, "NumClientes", Numero(a.NumClientes));
  ini.WriteInteger(kExportacion, "NumArticulos", Numero(a.NumArticulos));
  ini.WriteInteger(kExportacion, "NumDocs", Numero(a.NumDocs));
  ini.WriteBool(kNoIp, "HabilitarNoIp", a.HabilitarNoIp);
  ini.WriteString(kNoIp, "Host", UnaLinea(a.NoIpHost));
  ini.WriteString(kNoIp, "Usuario", UnaLinea(a.NoIpUsuario));
  // Encoded just as typed; passing it through UnaLinea would change a password that holds a line
  // break. Clave reverses the encoding on reading.
  ini.WriteString(kNoIp, "Password", EncodeUUE(a.NoIpPassword, ' '));
  ini.WriteString(kCorreo, "Destinatarios", UnaLinea(a.Destinatarios));
  ini.WriteString(kCorreo, "Remitente", UnaLinea(a.Remitente));
  ini.WriteString(kCorreo, "DirRemitente", UnaLinea(a.DirRemitente));
  ini.WriteString(kCorreo, "SMTP", UnaLinea(a.SMTP));
  ini.WriteString(kCorreo, "SMTPPort", UnaLinea(a.SMTPPort));
  ini.WriteString(kCorreo, "Usuario", UnaLinea(a.Usuario));
  ini.WriteString(kCorreo, "Password", EncodeUUE(a.Password, ' '));
  ini.WriteBool(kCorreo, "TLS", a.TLS);
  ini.WriteInteger(kCorreo, "SSL", a.SSL);
  ini.WriteBool(kCorreo, "Autenticacion", a.Autenticacion);
  ini.WriteInteger(kCorreo, "Cantidad", Numero(a.Cantidad));
  ini.WriteInteger(kCorreo, "Medida", a.Medida);
  ini.WriteBool(kCorreo, "HabilitarEnvio", a.HabilitarEnvio);
  ini.WriteBool(kCorreo, "MostrarNombreComercial", a.MostrarNombreComercial);
}
