// TCaja: a till of the point of sale (table CAJA, integer number CAJA_): the
// warehouse it sells from, the numbering series of its documents, its ledger
// accounts and the print formats of its documents. Every cashier shift holds one;
// the point-of-sale documents set and read its number and its series' number.
//
// Reading needs all 25 columns; ALMACEN_ and SERIE_ give the codes of the
// warehouse and the series, neither of which is loaded. ACTIVO is true for a
// number above 0 and written 1 or 0; texts are written as they are, never NULL.
// The seller, the four payment-method amount sets, the register's own cash
// movements (a collection without shift) and its list of shifts are neither read
// nor written (closing figures that nothing in the service fills). The register
// owns the shifts of its list, each with a register of its own; building a
// register builds no shift.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "business/catalogue/almacen.h"
#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/documents/conjunto_importes_fp.h"
#include "business/documents/conjunto_movimientos_caja.h"
#include "business/documents/serie.h"
#include "business/users/vendedor.h"

class TTurno;

// The print formats of a register, in the order of its columns (FMTTICKET…).
enum class TFormatoCaja : std::uint8_t {
  Ticket, TicketBorrador, TicketRegalo, ResumenTicket, ResumenCierre, ResumenCierreTurno, Vale, Factura,
  Comanda, ResumenIva, Cita,
};
inline constexpr std::size_t kNumFormatosCaja = 11;

struct TDatosCaja {
  std::int32_t Caja = 0;
  std::string Nombre;
  std::string CtaContable;
  bool Activo = true;
  std::int32_t NumIniCierre = 1;  // number of the first closing
  std::array<std::string, kNumFormatosCaja> Formatos;
  // Ledger accounts of cash and card takings of invoices and tickets, of cash and
  // card cash-ins and of cash withdrawals.
  std::string CCContadoFac, CCTarjetaFac, CCContadoTic, CCTarjetaTic;
  std::string CCContadoIng, CCTarjetaIng, CCContadoRet;

  std::string& Formato(TFormatoCaja f) { return Formatos[static_cast<std::size_t>(f)]; }
  const std::string& Formato(TFormatoCaja f) const { return Formatos[static_cast<std::size_t>(f)]; }
};

class TCaja : public TObjetoDeclarado<TCaja, TDatosCaja> {
 public:
  static const TRegistro<TCaja>& Declaracion();

  TCaja();
  ~TCaja() override;

  TSerie& GetSerie() { return FSerie; }
  const TSerie& GetSerie() const { return FSerie; }
  TAlmacen& GetAlmacen() { return FAlmacen; }
  const TAlmacen& GetAlmacen() const { return FAlmacen; }
  TVendedor& GetVendedor() { return FVendedor; }
  // Closing amounts by payment method, 0 to 3.
  TConjuntoImportesFP& GetImportes(int index) { return FImportes.at(static_cast<std::size_t>(index)); }
  TConjuntoMovimientosCaja& GetMovimientos() { return FMovimientos; }
  TListaPropia<TTurno>& Turnos() { return FTurnos; }
  // Frees every shift of the list and empties it.
  void LimpiarTurnos();

 protected:
  // Clears the series, the warehouse and the amount sets; not the seller.
  void TrasLimpiar() override;

 private:
  TSerie FSerie;
  TAlmacen FAlmacen;
  TVendedor FVendedor;
  std::array<TConjuntoImportesFP, 4> FImportes;
  TConjuntoMovimientosCaja FMovimientos;
  TListaPropia<TTurno> FTurnos;
};
