// Keys of the company's outside links: mailings and text messages, the agenda,
// the Sinqro and IVAFree links, mail, TicketBAI, online bookings and the hotel
// link. EMAIL\SMTPPassword and TicketBai\CertPass are stored UUE-encoded.
#include <string>

#include "business/config/config_clave.h"
#include "business/config/config_file.h"
#include "platform/rtl/datetime.h"

namespace {

using C = TConfigFile;
using D = TDestinoClave;
using G = TFaseGuardado;

// Blanks and control characters off both ends.
std::string SinBlancos(const std::string& s) {
  // i and j bound the part to keep, j being one past its last character. The first loop moves i up
  // over leading blanks, the second moves j down and stops at i, so the two never cross. The cast
  // matters where char is signed: the bytes of an accented letter in UTF-8 are 0x80 or more, would
  // read as negative numbers and would be cut off like control characters. For a blank, the path
  // /x/a.fdb and a line feed, ten characters in total, i ends at 1 and j at 9. Blanks inside the
  // text stay.
  std::size_t i = 0, j = s.size();
  while (i < j && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  while (j > i && static_cast<unsigned char>(s[j - 1]) <= ' ') --j;
  // Takes j - i characters starting at i, which is 8 from position 1 in the example above. When
  // the text is empty or holds nothing but blanks, i has run up to j, so the length is 0 and the
  // result is an empty string. The position then equals the size, which substr accepts; it throws
  // only for a position beyond that. Three blanks give substr(3, 0).
  return s.substr(i, j - i);
}

// Hook that the RutaBD row runs through Despues, on the path taken from the system or company key.
// It has to run before the hotel charge switch is loaded, because CargosActivosPorDefecto asks
// whether this path is empty: a stored path of two blanks would otherwise count as a database and
// turn the charges on by default. Trimmed, the path is empty and the default is false. The trim
// also goes with the BlancoSiVacio save form on the same row, since a value stored as a blank
// reads back as an empty path.
void RecortarRutaRavelmo(C& c) { c.Ravelmo.RutaBD = SinBlancos(c.Ravelmo.RutaBD); }

// Hotel charges are on by default exactly when there is a hotel database.
TValorClave CargosActivosPorDefecto(const C& c) { return !c.Ravelmo.RutaBD.empty(); }

// Default for AlmacenXML when the company has no key for it. It is a function and not a fixed text
// because the application folder is asked of the config being loaded, which the table does not
// know while it is being built. The slash is added here: with the application folder /srv/erp the
// result is /srv/erp/AlmacenTBai, and a folder that already ended in a slash would give a double
// one. This makes the text of the path and does not create the folder.
TValorClave CarpetaTicketBai(const C& c) { return c.CarpetaAplicacion() + "/AlmacenTBai"; }

// Free function that lets the table call the config's own method as a Paso, a step with no key,
// default or destination. It shares the method's name but does not call itself, since the call
// goes through c. Its place in the table matters: it sits after the Ravelmo server, port, path and
// mask rows, so those values are loaded by then, and before the CargosHotel rows. Moved above the
// RutaBD row, it would run with the path neither read nor trimmed.
void LeerClientesGasto(C& c) { c.LeerClientesGasto(); }

}  // namespace

// Returns the table for the company's outside services, spread over three load phases: ini files
// for mailings and Sinqro, company keys for IVAFree, mail, TicketBAI, bookings and Ravelmo, system
// keys for the agenda. The Agenda group is filled in two of them, ModoAgenda in the ini phase and
// its hours and calendar access in the system phase, so it is complete only after the last one.
// Load and save phases differ as well: the ini rows load first but are saved to D::Comun with
// G::Sistema. Moving a field to another storage means changing its Lee and its Guarda together.
const TTablaClaves& ClavesServicios() {
  static const TTablaClaves tabla = TTablaClaves()
      .Fase(TFaseCarga::Ini)
      // [Mailing]
      .Booleano([](auto& c) -> auto& { return c.Mailing.EnvioAutFelicitaciones; })
          .Lee(Ini(1, "Mailing\\EnvioAutFelicitaciones")).Guarda(D::Comun, G::Sistema)
      .Booleano([](auto& c) -> auto& { return c.Mailing.EnvioAutRecCitas; })
          .Lee(Ini(1, "Mailing\\EnvioAutRecCitas")).Guarda(D::Comun, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.Mailing.AntelacionEnvioRecCitas; })
          .Lee(Ini(1, "Mailing\\AntelacionEnvioRecCitas")).Guarda(D::Comun, G::Sistema)
      .Booleano([](auto& c) -> auto& { return c.Mailing.EnvioSms; })
          .Lee(Ini(1, "Mailing\\EnvioSms")).Guarda(D::Comun, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Mailing.ApiKeySms; })
          .Lee(Ini(1, "Mailing\\ApiKeySms")).Guarda(D::Comun, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Mailing.NombreSms; })
          .Lee(Ini(1, "Mailing\\NombreSms")).Guarda(D::Comun, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.Mailing.MaxLenSms; })
          .Lee(Ini(1, "Mailing\\MaxLenSms")).Defecto(160).Guarda(D::Comun, G::Sistema)
      // [Agenda]
      .Entero([](auto& c) -> auto& { return c.Agenda.ModoAgenda; })
          .Lee(Ini(1, "Agenda\\ModoAgenda")).Guarda(D::Comun, G::Sistema)
      // [Sinqro]
      .Booleano([](auto& c) -> auto& { return c.Sinqro.Activado; })
          .Lee(Ini(1, "Sinqro\\Activado")).Guarda(D::Comun, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Sinqro.Authorization; })
          .Lee(Ini(1, "Sinqro\\Authorization")).Guarda(D::Comun, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Sinqro.Authentication; })
          .Lee(Ini(1, "Sinqro\\Authentication")).Guarda(D::Comun, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Sinqro.SellingPointId; })
          .Lee(Ini(1, "Sinqro\\SellingPointId")).Guarda(D::Comun, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Sinqro.ChannelToken; })
          .Lee(Ini(1, "Sinqro\\ChannelToken")).Guarda(D::Comun, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Sinqro.VendedorDefecto; })
          .Lee(Ini(1, "Sinqro\\VendedorDefecto")).Guarda(D::Comun, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Sinqro.ArticuloDefecto; })
          .Lee(Ini(1, "Sinqro\\ArticuloDefecto")).Guarda(D::Comun, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Sinqro.ArticuloEnvio; })
          .Lee(Ini(1, "Sinqro\\ArticuloEnvio")).Guarda(D::Comun, G::Sistema)
      .Booleano([](auto& c) -> auto& { return c.Sinqro.CrearClienteAuto; })
          .Lee(Ini(1, "Sinqro\\CrearClienteAuto")).Guarda(D::Comun, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.Sinqro.CantidadActualizar; })
          .Lee(Ini(1, "Sinqro\\CantidadActualizar")).Defecto(1).Guarda(D::Comun, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Sinqro.TarifaDefecto; })
          .Lee(Ini(1, "Sinqro\\TarifaDefecto")).Defecto("0").Guarda(D::Comun, G::Sistema)
      .Booleano([](auto& c) -> auto& { return c.Sinqro.ActualizarArticulosCarta; })
          .Lee(Ini(1, "Sinqro\\ActualizarArticulosCarta")).Guarda(D::Comun, G::Sistema)
      .Booleano([](auto& c) -> auto& { return c.Sinqro.UsarExtras; })
          .Lee(Ini(1, "Sinqro\\UsarExtras")).Defecto(true).Guarda(D::Comun, G::Sistema)
      .Booleano([](auto& c) -> auto& { return c.Sinqro.ActualizarExtras; })
          .Lee(Ini(1, "Sinqro\\ActualizarExtras")).Guarda(D::Comun, G::Sistema)

      .Fase(TFaseCarga::Empresa)
      // IVAFree
      .Booleano([](auto& c) -> auto& { return c.IVAFree.Enabled; })
          .Lee(Empresa("IVAFree\\Enabled")).Guarda(D::Empresa, G::Empresa)
      .Entero([](auto& c) -> auto& { return c.IVAFree.Serie; })
          .Lee(Empresa("IVAFree\\Serie")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.IVAFree.GUIDDelegacion; })
          .Lee(Empresa("IVAFree\\GUIDDelegacion")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.IVAFree.Usuario; })
          .Lee(Empresa("IVAFree\\Usuario")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.IVAFree.Password; })
          .Lee(Empresa("IVAFree\\Password")).Guarda(D::Empresa, G::Empresa)
      // EMAIL
      .Texto([](auto& c) -> auto& { return c.EMAIL.SMTPRemitente; })
          .Lee(Empresa("EMAIL\\SMTPRemitente")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.EMAIL.SMTPDireccion; })
          .Lee(Empresa("EMAIL\\SMTPDireccion")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.EMAIL.SMTPUsuario; })
          .Lee(Empresa("EMAIL\\SMTPUsuario")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.EMAIL.SMTPHost; })
          .Lee(Empresa("EMAIL\\SMTPHost")).Guarda(D::Empresa, G::Empresa)
      .Entero([](auto& c) -> auto& { return c.EMAIL.SMTPPort; })
          .Lee(Empresa("EMAIL\\SMTPPort")).Defecto(587).Guarda(D::Empresa, G::Empresa)
      .TextoUUE([](auto& c) -> auto& { return c.EMAIL.SMTPPassword; })
          .Lee(Empresa("EMAIL\\SMTPPassword")).Guarda(D::Empresa, G::Empresa)
      .Booleano([](auto& c) -> auto& { return c.EMAIL.SMTPAuth; })
          .Lee(Empresa("EMAIL\\SMTPAuth")).Guarda(D::Empresa, G::Empresa)
      .Booleano([](auto& c) -> auto& { return c.EMAIL.SMTPTLS; })
          .Lee(Empresa("EMAIL\\SMTPTLS")).Guarda(D::Empresa, G::Empresa)
      .Entero([](auto& c) -> auto& { return c.EMAIL.SMTPVERSIONSSL; })
          .Lee(Empresa("EMAIL\\SMTPVERSIONSSL")).Defecto(3).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.EMAIL.EmailNotificaciones; })
          .Lee(Empresa("EMAIL\\EmailNotificaciones")).Guarda(D::Empresa, G::Empresa)
      .Booleano([](auto& c) -> auto& { return c.EMAIL.EnviarCierreTurno; })
          .Lee(Empresa("EMAIL\\EnviarCierreTurno")).Guarda(D::Empresa, G::Empresa)
      .Booleano([](auto& c) -> auto& { return c.EMAIL.EnviarCierreCaja; })
          .Lee(Empresa("EMAIL\\EnviarCierreCaja")).Guarda(D::Empresa, G::Empresa)
      .Booleano([](auto& c) -> auto& { return c.EMAIL.ImprimirCierreTurno; })
          .Lee(Empresa("EMAIL\\ImprimirCierreTurno")).Guarda(D::Empresa, G::Empresa)
      .Booleano([](auto& c) -> auto& { return c.EMAIL.ImprimirCierreCaja; })
          .Lee(Empresa("EMAIL\\ImprimirCierreCaja")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.EMAIL.FormatoTicket; })
          .Lee(Empresa("EMAIL\\FormatoTicket")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.EMAIL.FormatoFactura; })
          .Lee(Empresa("EMAIL\\FormatoFactura")).Guarda(D::Empresa, G::Empresa)
      // Read from CERM, kept with the mail settings.
      .Texto([](auto& c) -> auto& { return c.EMAIL.SMTPContentType; })
          .Lee(Empresa("CERM\\SMTPContentType"))
          .GuardaEn(D::Empresa, G::Empresa, "EMAIL\\SMTPContentType")
      // TicketBai
      .Booleano([](auto& c) -> auto& { return c.TicketBai.Activado; })
          .Lee(Empresa("TicketBai\\Activado")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.TicketBai.TipoCertificado; })
          .Lee(Empresa("TicketBai\\TipoCertificado")).Defecto("PEM (Cert + Key)").Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.TicketBai.CertFile; })
          .Lee(Empresa("TicketBai\\CertFile")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.TicketBai.KeyFile; })
          .Lee(Empresa("TicketBai\\KeyFile")).Guarda(D::Empresa, G::Empresa)
      .TextoUUE([](auto& c) -> auto& { return c.TicketBai.CertPass; })
          .Lee(Empresa("TicketBai\\CertPass")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.TicketBai.AlmacenXML; })
          .Lee(Empresa("TicketBai\\AlmacenXML")).DefectoCalculado(CarpetaTicketBai).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.TicketBai.Provincia; })
          .Lee(Empresa("TicketBai\\Provincia")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.TicketBai.Epigrafe; })
          .Lee(Empresa("TicketBai\\Epigrafe")).Guarda(D::Empresa, G::Empresa)
      .Booleano([](auto& c) -> auto& { return c.TicketBai.EnvioAuto; })
          .Lee(Empresa("TicketBai\\EnvioAuto")).Guarda(D::Empresa, G::Empresa)
      .Booleano([](auto& c) -> auto& { return c.TicketBai.Test; })
          .Lee(Empresa("TicketBai\\Test")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.TicketBai.RegimenIva; })
          .Lee(Empresa("TicketBai\\RegimenIva")).Defecto("01 Operación de régimen general.")
          .Guarda(D::Empresa, G::Empresa)
      // ReservasOnline: the slot step and the booking length are ISO 8601 durations.
      .Booleano([](auto& c) -> auto& { return c.ReservasOnline.Activado; })
          .Lee(Empresa("ReservasOnline\\Activado")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.ApiKey; })
          .Lee(Empresa("ReservasOnline\\ApiKey")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.UserId; })
          .Lee(Empresa("ReservasOnline\\UserId")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.CalendarId; })
          .Lee(Empresa("ReservasOnline\\CalendarId")).Guarda(D::Empresa, G::Empresa)
      .Hora([](auto& c) -> auto& { return c.ReservasOnline.HoraInicio; })
          .Lee(Empresa("ReservasOnline\\HoraInicio")).Defecto(EncodeTime(9, 0, 0, 0))
          .Guarda(D::Empresa, G::Empresa)
      .Hora([](auto& c) -> auto& { return c.ReservasOnline.HoraFinal; })
          .Lee(Empresa("ReservasOnline\\HoraFinal")).Defecto(EncodeTime(9, 0, 0, 0))
          .Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.Rango; })
          .Lee(Empresa("ReservasOnline\\Rango")).Defecto("PT30M").Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.PreguntaNombre; })
          .Lee(Empresa("ReservasOnline\\PreguntaNombre")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.PreguntaTlf; })
          .Lee(Empresa("ReservasOnline\\PreguntaTlf")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.Duracion; })
          .Lee(Empresa("ReservasOnline\\Duracion")).Defecto("PT1H30M").Guarda(D::Empresa, G::Empresa)
      .Entero([](auto& c) -> auto& { return c.ReservasOnline.MaxReservasIntervalo; })
          .Lee(Empresa("ReservasOnline\\MaxReservasIntervalo")).Defecto(15).Guarda(D::Empresa, G::Empresa)
      .Entero([](auto& c) -> auto& { return c.ReservasOnline.PaxIntervalo; })
          .Lee(Empresa("ReservasOnline\\PaxIntervalo")).Defecto(15).Guarda(D::Empresa, G::Empresa)
      .Entero([](auto& c) -> auto& { return c.ReservasOnline.MaxPax; })
          .Lee(Empresa("ReservasOnline\\MaxPax")).Defecto(5).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.VendedorDefecto; })
          .Lee(Empresa("ReservasOnline\\VendedorDefecto")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.EstadoCitaCancelada; })
          .Lee(Empresa("ReservasOnline\\EstadoCitaCancelada")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.EstadoCitaConfirmada; })
          .Lee(Empresa("ReservasOnline\\EstadoCitaConfirmada")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.EstadoCitaFinalizada; })
          .Lee(Empresa("ReservasOnline\\EstadoCitaFinalizada")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.EstadoCitaNoShow; })
          .Lee(Empresa("ReservasOnline\\EstadoCitaNoShow")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.EstadoCitaPendiente; })
          .Lee(Empresa("ReservasOnline\\EstadoCitaPendiente")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.EstadoCitaListaEspera; })
          .Lee(Empresa("ReservasOnline\\EstadoCitaListaEspera")).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.ReservasOnline.GrupoServicios; })
          .Lee(Empresa("ReservasOnline\\GrupoServicios")).Guarda(D::Empresa, G::Empresa)
      // Ravelmo: the database keys fall back on the system's; the charged customers
      // are read between them and the charge switches, which depend on the path.
      .Texto([](auto& c) -> auto& { return c.Ravelmo.IPServidorBD; })
          .Lee(Sistema("Ravelmo\\IPServidorBD")).Lee(Empresa("Ravelmo\\IPServidorBD")).Defecto("127.0.0.1")
          .Guarda(D::Empresa, G::Empresa)
      .Entero([](auto& c) -> auto& { return c.Ravelmo.PortServidorBD; })
          .Lee(Sistema("Ravelmo\\PortServidorBD")).Lee(Empresa("Ravelmo\\PortServidorBD")).Defecto(3050)
          .Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.Ravelmo.RutaBD; })
          .Lee(Sistema("Ravelmo\\RutaBD")).Lee(Empresa("Ravelmo\\RutaBD")).Despues(RecortarRutaRavelmo)
          .Guarda(D::Empresa, G::Empresa).Forma(TFormaGuardado::BlancoSiVacio)
      .Texto([](auto& c) -> auto& { return c.Ravelmo.Mascara_Cargo; })
          .Lee(Sistema("Ravelmo\\Mascara_Cargo")).Lee(Empresa("Ravelmo\\Mascara_Cargo"))
          .Defecto("Cafetería T <CAJA>/<TICKET>").Guarda(D::Empresa, G::Empresa)
      .Paso(LeerClientesGasto)
      .Booleano([](auto& c) -> auto& { return c.Ravelmo.CargosHotel_Activos; })
          .Lee(Empresa("Ravelmo\\CargosHotel_Activos")).DefectoCalculado(CargosActivosPorDefecto)
          .Guarda(D::Empresa, G::Empresa)
      .Booleano([](auto& c) -> auto& { return c.Ravelmo.CargosHotel_V5; })
          .Lee(Empresa("Ravelmo\\CargosHotel_V5")).Guarda(D::Empresa, G::Empresa)
      .Booleano([](auto& c) -> auto& { return c.Ravelmo.CargosHotel_Desglosado; })
          .Lee(Empresa("Ravelmo\\CargosHotel_Desglosado")).Guarda(D::Empresa, G::Empresa)

      .Fase(TFaseCarga::Sistema)
      // Agenda
      .Hora([](auto& c) -> auto& { return c.Agenda.HoraInicioAgenda; })
          .Lee(Sistema("Agenda\\HoraInicioAgenda")).Defecto(EncodeTime(9, 0, 0, 0)).Guarda(D::Sistema, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.Agenda.RangoAgendaMM; })
          .Lee(Sistema("Agenda\\RangoAgendaMM")).Defecto(15).Guarda(D::Sistema, G::Sistema)
      .Hora([](auto& c) -> auto& { return c.Agenda.HoraFinAgenda; })
          .Lee(Sistema("Agenda\\HoraFinAgenda")).Defecto(EncodeTime(20, 0, 0, 0)).Guarda(D::Sistema, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.Agenda.AntelacionCumple; })
          .Lee(Sistema("Agenda\\AntelacionCumple")).Guarda(D::Sistema, G::Sistema)
      .Booleano([](auto& c) -> auto& { return c.Agenda.AvisoCumple; })
          .Lee(Sistema("Agenda\\AvisoCumple")).Guarda(D::Sistema, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.Agenda.CitasAgendaFontSize; })
          .Lee(Sistema("Agenda\\CitasAgendaFontSize")).Defecto(8).Guarda(D::Sistema, G::Sistema)
      .Booleano([](auto& c) -> auto& { return c.Agenda.SolaparCitas; })
          .Lee(Sistema("Agenda\\SolaparCitas")).Guarda(D::Sistema, G::Sistema)
      .Booleano([](auto& c) -> auto& { return c.Agenda.GoogleCalendarEnabled; })
          .Lee(Sistema("Agenda\\GoogleCalendarEnabled")).Guarda(D::Sistema, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Agenda.GoogleAuthCode; })
          .Lee(Sistema("Agenda\\GoogleAuthCode")).Guarda(D::Sistema, G::Sistema)
      .Texto([](auto& c) -> auto& { return c.Agenda.GoogleTokenRefresh; })
          .Lee(Sistema("Agenda\\GoogleTokenRefresh")).Guarda(D::Sistema, G::Sistema);
  // Values given to Defecto are worked out once, while the table is built on the first call, so
  // EncodeTime(20, 0, 0, 0) is a finished time by now. The functions given to DefectoCalculado,
  // Despues and Paso are handed over uncalled and take the config as an argument. A default that
  // depends on another setting therefore has to go through DefectoCalculado; inside Defecto it
  // would have no config to look at and would stay the same for each load. The language guards the
  // building of a local static, so two threads making the first call still end up with one table.
  return tabla;
}
