// TSerie: a numbering series (table SERIE, integer key SERIE_): one next-number
// counter per document kind, start numbers for some kinds, the issuer's data that
// documents print, ledger accounts, tax flags, a print format and printer per
// document kind, and the mobile device the series may be bound to.
//
// Documents number themselves through numeracion.h, which reads the counters and
// start numbers of the loaded series and advances a counter through
// ActualizarContador. Every persistence operation takes the caller's query or
// statement; database errors (a binding failure included) reach the caller and
// nothing is committed here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/places/municipio.h"
#include "business/places/pais.h"
#include "business/places/provincia.h"

// The counters (SIG…) and start numbers (INI…) of a series, all 1 when new:
// one line each, its name and its SERIE column. The enumeration, the count, the
// record's array and the declaration's columns all derive from this list, so a
// new counter is one line here.
#define TAVENOR_CONTADORES_SERIE(X)                                                               \
  X(SiguienteTicket, "SIGUIENTETICKET") X(SiguienteFactura, "SIGUIENTEFACTURA")                   \
  X(SigFacturaCompra, "SIGFACTURACOMPRA") X(SigAlbaranVenta, "SIGALBARANVENTA")                   \
  X(SigAlbaranCompra, "SIGALBARANCOMPRA") X(SigPedidoVenta, "SIGPEDIDOVENTA")                     \
  X(SigPedidoCompra, "SIGPEDIDOCOMPRA") X(SigPresupuestoVenta, "SIGPRESUPUESTOVENTA")             \
  X(SigPresupuestoCompra, "SIGPRESUPUESTOCOMPRA") X(SigParteEntrada, "SIGPARTEENTRADA")           \
  X(SigParteSalida, "SIGPARTESALIDA") X(SigParteTransferencia, "SIGPARTETRANSFERENCIA")           \
  X(SigParteInventario, "SIGPARTEINVENTARIO") X(SigParteFabricacion, "SIGPARTEFABRICACION")       \
  X(IniFacturaVenta, "INIFACTURAVENTA") X(IniFacturaCompra, "INIFACTURACOMPRA")                   \
  X(IniAlbaranVenta, "INIALBARANVENTA") X(IniAlbaranCompra, "INIALBARANCOMPRA")                   \
  X(SigMovimientoCaja, "SIGMOVIMIENTOCAJA") X(SigNumComanda, "SIGNUMCOMANDA")                     \
  X(SigOrdenReparacion, "SIGORDENREPARACION") X(IniPedidoCli, "INIPEDIDOCLI")                     \
  X(IniPedidoCom, "INIPEDIDOCOM") X(IniOfertaCom, "INIOFERTACOM") X(IniOfertaCli, "INIOFERTACLI") \
  X(SigReservaHotel, "SIGRESERVAHOTEL") X(IniReservaHotel, "INIRESERVAHOTEL")

#define TAVENOR_CONTADOR_NOMBRE(nombre, columna) nombre,
enum class TContadorSerie : std::uint8_t { TAVENOR_CONTADORES_SERIE(TAVENOR_CONTADOR_NOMBRE) };
#undef TAVENOR_CONTADOR_NOMBRE

#define TAVENOR_CONTADOR_COLUMNA(nombre, columna) columna,
// The SERIE column of each counter, in the enumeration's order.
inline constexpr std::array kColumnasContador{TAVENOR_CONTADORES_SERIE(TAVENOR_CONTADOR_COLUMNA)};
#undef TAVENOR_CONTADOR_COLUMNA
inline constexpr std::size_t kNumContadoresSerie = kColumnasContador.size();
// The SERIE column of a counter ("SIGUIENTEFACTURA").
const char* ColumnaContador(TContadorSerie contador);

// The report formats of a series; each has a printer column "PRINTER" + format.
enum class TFormatoSerie : std::uint8_t {
  AlbaranVenta, AlbaranCompra, FacturaVenta, FacturaCompra, ParteInventario, ParteSalida,
  ParteEntrada, PedidoProveedor, PedidoCliente, PresupuestoVenta, PropuestaCompra,
  ParteTransferencia, FormulaFabricacion, ParteFabricacion, OrdenReparacion, UdsClienteArticulo,
  Recibo, Pagare, ReservaHotel, CartaBienvenida,
};
inline constexpr std::size_t kNumFormatosSerie = 20;

// The record of a series. Counters and start numbers are 1 when new, the
// cash-accounting criterion 'N'.
struct TDatosSerie {
  std::int32_t Serie = 0;
  std::string Prefijo, Sufijo;
  bool Rectificativa = false;
  bool Retenciones = false;
  std::string Descripcion, Nif, NombreFiscal, NombreComercial;
  std::string Direccion, Poblacion;
  // The PROVINCIA text of the row; loading and saving keep it apart from the
  // embedded province, which only carries the PROVINCIA_ code.
  std::string NombreProvincia;
  std::string CPostal;
  std::string Email, Www, Telefono1, Telefono2, Fax;
  std::string CtaConVentas, CtaConIvaRep, CtaConRetenciones;
  std::string CtaConCompras, CtaConIvaSop, CtaConRetenCompras;
  std::string RegMercantil;
  std::array<std::int32_t, kNumContadoresSerie> Contadores = ContadoresIniciales();
  std::array<std::string, kNumFormatosSerie> Formatos;
  std::array<std::string, kNumFormatosSerie> Impresoras;
  bool Tasas = false;
  bool ImpEspeciales = false;
  std::string Ean13;
  bool Tavenor = false;
  std::string IdDispositivo;
  bool RetSobreTotal = false;
  char CriterioCaja = 'N';
  std::string TextoRgpd;
  std::string Ropo;
  bool ConRecargo = false;
  TMunicipio Municipio;

  std::int32_t& Contador(TContadorSerie c) { return Contadores[static_cast<std::size_t>(c)]; }
  std::int32_t Contador(TContadorSerie c) const { return Contadores[static_cast<std::size_t>(c)]; }
  std::string& Formato(TFormatoSerie f) { return Formatos[static_cast<std::size_t>(f)]; }
  const std::string& Formato(TFormatoSerie f) const { return Formatos[static_cast<std::size_t>(f)]; }
  std::string& Impresora(TFormatoSerie f) { return Impresoras[static_cast<std::size_t>(f)]; }
  const std::string& Impresora(TFormatoSerie f) const { return Impresoras[static_cast<std::size_t>(f)]; }

  static constexpr std::array<std::int32_t, kNumContadoresSerie> ContadoresIniciales() {
    std::array<std::int32_t, kNumContadoresSerie> a{};
    a.fill(1);
    return a;
  }
};

// Reading: SERIE_, the issuer's data, the sales accounts, SIGUIENTETICKET,
// SIGUIENTEFACTURA and CRITERIOCAJA are required (a missing one raises EIBError);
// every other column is read when the dataset has it. The province and country get
// their codes only. The load by key then loads the country by the code read. Insert
// and update write every column but SIGMOVIMIENTOCAJA, which only its counter
// writer changes. Copiar copies every field, province, country and municipality
// included.
class TSerie : public TObjetoDeclarado<TSerie, TDatosSerie> {
 public:
  static const TRegistro<TSerie>& Declaracion();

  // Sets every counter and start number to 1.
  void InicializarContadores() { Datos().Contadores = TDatosSerie::ContadoresIniciales(); }

  // Writes `valor` into the counter's column of the series' row and, when a row was
  // updated, into the object. No comparison with the current value: a lower value
  // moves the counter back. Returns the rows affected. The update locks the row
  // until the caller's transaction ends; a concurrent no-wait writer fails at once
  // (EIBError, lock conflict).
  int ActualizarContador(TContadorSerie contador, TIBSQL& sql, std::int32_t valor);

  TProvincia& GetProvincia() { return FProvincia; }
  const TProvincia& GetProvincia() const { return FProvincia; }
  TPais& GetPais() { return FPais; }
  const TPais& GetPais() const { return FPais; }

 protected:
  void TrasLimpiar() override;
  void CopiarObjetos(const TSerie& origen) override;
  void TrasConsultar(TIBQuery& query) override { FPais.Consultar(query); }
  void TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) override;

 private:
  TProvincia FProvincia;
  TPais FPais;
};
