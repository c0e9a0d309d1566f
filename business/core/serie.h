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
#include <memory>
#include <string>

#include "business/core/objeto_gestion.h"
#include "business/parties/municipio.h"
#include "business/parties/pais.h"
#include "business/parties/provincia.h"

// The 27 counters (SIG…) and start numbers (INI…) of a series, all 1 when new.
enum class TContadorSerie : std::uint8_t {
  SiguienteTicket, SiguienteFactura, SigFacturaCompra, SigAlbaranVenta, SigAlbaranCompra,
  SigPedidoVenta, SigPedidoCompra, SigPresupuestoVenta, SigPresupuestoCompra, SigParteEntrada,
  SigParteSalida, SigParteTransferencia, SigParteInventario, SigParteFabricacion,
  IniFacturaVenta, IniFacturaCompra, IniAlbaranVenta, IniAlbaranCompra, SigMovimientoCaja,
  SigNumComanda, SigOrdenReparacion, IniPedidoCli, IniPedidoCom, IniOfertaCom, IniOfertaCli,
  SigReservaHotel, IniReservaHotel,
};
inline constexpr std::size_t kNumContadoresSerie = 27;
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

class TSerie : public TObjetoGestion {
 public:
  TSerie();
  ~TSerie() override;

  // Key 0, texts empty, flags false, counters 1, CRITERIOCAJA 'N', province,
  // country (Spain) and municipality cleared; flags new.
  void Limpiar() override;
  // Reads the row by column name. SERIE_, the issuer's data, the sales accounts,
  // SIGUIENTETICKET, SIGUIENTEFACTURA and CRITERIOCAJA are required (a missing one
  // raises EIBError); every other column is read when the dataset has it. The
  // province and country get their codes only.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Loads the series by key, then its country by the code read. Returns the rows
  // found (0 leaves the object as it was).
  int Consultar(TIBQuery& query) override;
  // Write every column but SIGMOVIMIENTOCAJA, which only its counter writer
  // changes. Database and binding errors raise; nothing is written then.
  int Insertar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;
  TVariant GetCodigo() const override { return TVariant(FSerie); }
  void SetCodigo(const TVariant& codigo) override { FSerie = codigo.AsInteger(); }
  std::string GetDescripcion() const override { return FDescripcion; }
  std::string GetDescripcionAux() const override { return {}; }

  // Sets all 27 counters and start numbers to 1.
  void InicializarContadores();

  // Writes `valor` into the counter's column of the series' row and, when a row was
  // updated, into the object. No comparison with the current value: a lower value
  // moves the counter back. Returns the rows affected. The update locks the row
  // until the caller's transaction ends; a concurrent no-wait writer fails at once
  // (EIBError, lock conflict).
  int ActualizarContador(TContadorSerie contador, TIBSQL& sql, std::int32_t valor);
  int ActualizarSiguienteFactura(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SiguienteFactura, sql, v); }
  int ActualizarSigFacturaCompra(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigFacturaCompra, sql, v); }
  int ActualizarSigAlbaranVenta(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigAlbaranVenta, sql, v); }
  int ActualizarSigAlbaranCompra(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigAlbaranCompra, sql, v); }
  int ActualizarSigPedidoVenta(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigPedidoVenta, sql, v); }
  int ActualizarSigPedidoCompra(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigPedidoCompra, sql, v); }
  int ActualizarSigPresupuestoVenta(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigPresupuestoVenta, sql, v); }
  int ActualizarSigPresupuestoCompra(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigPresupuestoCompra, sql, v); }
  int ActualizarSigParteTransferencia(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigParteTransferencia, sql, v); }
  int ActualizarSigParteInventario(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigParteInventario, sql, v); }
  int ActualizarSigParteFabricacion(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigParteFabricacion, sql, v); }
  int ActualizarSigOrdenReparacion(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigOrdenReparacion, sql, v); }
  int ActualizarSigMovimientoCaja(TIBSQL& sql, std::int32_t v) { return ActualizarContador(TContadorSerie::SigMovimientoCaja, sql, v); }

  std::int32_t GetSerie() const { return FSerie; }
  void SetSerie(std::int32_t value) { FSerie = value; }
  std::int32_t GetContador(TContadorSerie c) const { return FContadores[static_cast<std::size_t>(c)]; }
  void SetContador(TContadorSerie c, std::int32_t v) { FContadores[static_cast<std::size_t>(c)] = v; }
  const std::string& GetFormato(TFormatoSerie f) const { return FFormatos[static_cast<std::size_t>(f)]; }
  void SetFormato(TFormatoSerie f, std::string v) { FFormatos[static_cast<std::size_t>(f)] = std::move(v); }
  const std::string& GetImpresora(TFormatoSerie f) const { return FImpresoras[static_cast<std::size_t>(f)]; }
  void SetImpresora(TFormatoSerie f, std::string v) { FImpresoras[static_cast<std::size_t>(f)] = std::move(v); }

  const std::string& GetPrefijo() const { return FPrefijo; }
  void SetPrefijo(std::string v) { FPrefijo = std::move(v); }
  const std::string& GetSufijo() const { return FSufijo; }
  void SetSufijo(std::string v) { FSufijo = std::move(v); }
  void SetDescripcion(std::string v) { FDescripcion = std::move(v); }
  const std::string& GetNif() const { return FNif; }
  void SetNif(std::string v) { FNif = std::move(v); }
  const std::string& GetNombreFiscal() const { return FNombreFiscal; }
  void SetNombreFiscal(std::string v) { FNombreFiscal = std::move(v); }
  const std::string& GetNombreComercial() const { return FNombreComercial; }
  void SetNombreComercial(std::string v) { FNombreComercial = std::move(v); }
  const std::string& GetDireccion() const { return FDireccion; }
  void SetDireccion(std::string v) { FDireccion = std::move(v); }
  const std::string& GetPoblacion() const { return FPoblacion; }
  void SetPoblacion(std::string v) { FPoblacion = std::move(v); }
  // The PROVINCIA text of the row; loading and saving keep it apart from the
  // embedded province, which only carries the PROVINCIA_ code.
  const std::string& GetNombreProvincia() const { return FNombreProvincia; }
  void SetNombreProvincia(std::string v) { FNombreProvincia = std::move(v); }
  const std::string& GetCPostal() const { return FCPostal; }
  void SetCPostal(std::string v) { FCPostal = std::move(v); }
  const std::string& GetEmail() const { return FEmail; }
  void SetEmail(std::string v) { FEmail = std::move(v); }
  const std::string& GetWww() const { return FWww; }
  void SetWww(std::string v) { FWww = std::move(v); }
  const std::string& GetTelefono1() const { return FTelefono1; }
  void SetTelefono1(std::string v) { FTelefono1 = std::move(v); }
  const std::string& GetTelefono2() const { return FTelefono2; }
  void SetTelefono2(std::string v) { FTelefono2 = std::move(v); }
  const std::string& GetFax() const { return FFax; }
  void SetFax(std::string v) { FFax = std::move(v); }
  const std::string& GetCtaConVentas() const { return FCtaConVentas; }
  void SetCtaConVentas(std::string v) { FCtaConVentas = std::move(v); }
  const std::string& GetCtaConIvaRep() const { return FCtaConIvaRep; }
  void SetCtaConIvaRep(std::string v) { FCtaConIvaRep = std::move(v); }
  const std::string& GetCtaConRetenciones() const { return FCtaConRetenciones; }
  void SetCtaConRetenciones(std::string v) { FCtaConRetenciones = std::move(v); }
  const std::string& GetCtaConCompras() const { return FCtaConCompras; }
  void SetCtaConCompras(std::string v) { FCtaConCompras = std::move(v); }
  const std::string& GetCtaConIvaSop() const { return FCtaConIvaSop; }
  void SetCtaConIvaSop(std::string v) { FCtaConIvaSop = std::move(v); }
  const std::string& GetCtaConRetenCompras() const { return FCtaConRetenCompras; }
  void SetCtaConRetenCompras(std::string v) { FCtaConRetenCompras = std::move(v); }
  const std::string& GetRegMercantil() const { return FRegMercantil; }
  void SetRegMercantil(std::string v) { FRegMercantil = std::move(v); }
  const std::string& GetEan13() const { return FEan13; }
  void SetEan13(std::string v) { FEan13 = std::move(v); }
  const std::string& GetIdDispositivo() const { return FIdDispositivo; }
  void SetIdDispositivo(std::string v) { FIdDispositivo = std::move(v); }
  const std::string& GetTextoRgpd() const { return FTextoRgpd; }
  void SetTextoRgpd(std::string v) { FTextoRgpd = std::move(v); }
  const std::string& GetRopo() const { return FRopo; }
  void SetRopo(std::string v) { FRopo = std::move(v); }
  char GetCriterioCaja() const { return FCriterioCaja; }
  void SetCriterioCaja(char v) { FCriterioCaja = v; }

  bool GetRectificativa() const { return FRectificativa; }
  void SetRectificativa(bool v) { FRectificativa = v; }
  bool GetRetenciones() const { return FRetenciones; }
  void SetRetenciones(bool v) { FRetenciones = v; }
  bool GetTasas() const { return FTasas; }
  void SetTasas(bool v) { FTasas = v; }
  bool GetImpEspeciales() const { return FImpEspeciales; }
  void SetImpEspeciales(bool v) { FImpEspeciales = v; }
  bool GetTavenor() const { return FTavenor; }
  void SetTavenor(bool v) { FTavenor = v; }
  bool GetRetSobreTotal() const { return FRetSobreTotal; }
  void SetRetSobreTotal(bool v) { FRetSobreTotal = v; }
  bool GetConRecargo() const { return FConRecargo; }
  void SetConRecargo(bool v) { FConRecargo = v; }

  TProvincia& GetProvincia() { return FProvincia; }
  const TProvincia& GetProvincia() const { return FProvincia; }
  TPais& GetPais() { return FPais; }
  const TPais& GetPais() const { return FPais; }
  TMunicipio& GetMunicipio() { return *FMunicipio; }
  const TMunicipio& GetMunicipio() const { return *FMunicipio; }

  // Every field, the key, province, country and municipality included; the
  // new/modified/loaded flags are not touched.
  TSerie& Copiar(const TSerie& origen);

 private:
  friend struct TSerieColumnas;

  std::int32_t FSerie = 0;
  std::string FPrefijo, FSufijo;
  bool FRectificativa = false;
  bool FRetenciones = false;
  std::string FDescripcion, FNif, FNombreFiscal, FNombreComercial;
  std::string FDireccion, FPoblacion, FNombreProvincia, FCPostal;
  std::string FEmail, FWww, FTelefono1, FTelefono2, FFax;
  std::string FCtaConVentas, FCtaConIvaRep, FCtaConRetenciones;
  std::string FCtaConCompras, FCtaConIvaSop, FCtaConRetenCompras;
  std::string FRegMercantil;
  std::array<std::int32_t, kNumContadoresSerie> FContadores{};
  std::array<std::string, kNumFormatosSerie> FFormatos;
  std::array<std::string, kNumFormatosSerie> FImpresoras;
  bool FTasas = false;
  bool FImpEspeciales = false;
  std::string FEan13;
  TProvincia FProvincia;
  TPais FPais;
  bool FTavenor = false;
  std::string FIdDispositivo;
  bool FRetSobreTotal = false;
  char FCriterioCaja = 'N';
  std::string FTextoRgpd;
  std::string FRopo;
  bool FConRecargo = false;
  std::unique_ptr<TMunicipio> FMunicipio;
};
