// TImpresora: a point-of-sale printer as the ERP configures it (table IMPRESORA,
// code CODIMPRE_): the Windows printer, the cash drawer's port, a report format per
// kind of document, the copies of a ticket, the byte sequences that open the drawer
// and cut the paper, and the salon it serves. An article lists the printers of its
// kitchen orders (ARTIMPRE). Nothing here prints: the texts are stored and copied
// unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/catalogue/dispositivo_salida.h"

// The printer's texts, indexes of TDatosImpresora::Textos in the order of
// ColumnasTextoImpresora.
enum TTextoImpresora : std::size_t {
  tiImpSistema,             // the Windows printer's name
  tiPuertoCajon,            // the cash drawer's port
  tiFmtTicket,
  tiFmtTicketBorrador,      // pro-forma bill
  tiFmtTicketRegalo,
  tiFmtResumenTicket,
  tiFmtVale,
  tiFmtFactura,
  tiFmtMvtoCaja,
  tiFmtComanda,
  tiFmtComandaEnvioOrden,   // kitchen order sent when a course is released
  tiFmtComandaCambioLoc,    // kitchen order sent when the order moves to another table
  tiFmtBonoCliente,
  tiFmtResumenCierreTurno,
  tiFmtResumenCierreCaja,
  tiFmtResumenIva,
  tiFmtCita,
};

inline constexpr std::array<const char*, 17> ColumnasTextoImpresora = {
    "IMPSISTEMA",         "PUERTOCAJON",          "FMTTICKET",             "FMTTICKETBORRADOR",
    "FMTTICKETREGALO",    "FMTRESUMENTICKET",     "FMTVALE",               "FMTFACTURA",
    "FMTMVTOCAJA",        "FMTCOMANDA",           "FMTCOMANDAENVIOORDEN",  "FMTCOMANDACAMBIOLOC",
    "FMTBONOCLIENTE",     "FMTRESUMENCIERRETURNO", "FMTRESUMENCIERRECAJA", "FMTRESUMENIVA",
    "FMTCITA"};

struct TDatosImpresora {
  std::array<std::string, ColumnasTextoImpresora.size()> Textos{};
  std::int16_t CopiasTicket = 1;
  // Decimal bytes joined by commas: ESC p 0 25 255 (a drawer-kick pulse on pin 2)
  // and GS V 0 (a full cut).
  std::string SecuenciaCajon = "27,112,48,25,255";
  bool AbrirCajonCierreTicket = false;
  std::string SecuenciaCortePapel = "29,86,48";
  bool CortarPapelFinTicket = false;
  std::string FmtCecabank;  // the card terminal's receipt
  std::int32_t Salon = 0;   // 0: none (stored NULL)
};

class TImpresora : public TObjetoDeclarado<TImpresora, TDatosImpresora, TDispositivoSalida> {
 public:
  static const TRegistro<TImpresora>& Declaracion();

  TImpresora() { SetTablaArticulos("ARTIMPRE"); }

  // Empties code, description, Windows printer and salon and the article list;
  // the drawer port, formats, copies, sequences and flags stay.
  void Limpiar() override;
  // By the Windows printer's name (IMPSISTEMA) or by code.
  bool Buscar(TIBQuery& query, bool porNombre) override;
};
