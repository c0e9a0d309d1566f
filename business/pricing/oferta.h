// TOferta: the common part of the three kinds of offer (oferta_dto.h, oferta_xy.h):
// the OFERTA row, the validity (dates and hours, week days, time windows of the
// day) and the scope (articles, subfamilies and brands; none means every
// article). The kinds keep the validity in their own row (OFERTA_DTO, OFERTA_XY,
// OFERTA_VOL), which their declaration describes, and apply themselves to a
// point-of-sale ticket.
//
// The three kinds share one series of numbers: a number names one OFERTA row and
// one row in one kind table. A stored offer also has its scope rows
// (OFERTADETALLE, with TIPO "DTO", "XY" or "VOL") and its windows (OFERTAHORARIO);
// deleting an offer deletes them all.
//
// Each scope entry is an ordinary article, subfamily or brand object holding code
// and name; its APLICADTO mark is the entry's first general integer (set means
// above 0) and its INCOFER value the article's IncPrecio or the subfamily's or
// brand's IncOferta. Codes compare exactly.
//
// Flags: construction and Limpiar new; a load loaded; Insertar all clear;
// Modificar, Eliminar and EliminarDetalle loaded. Database errors reach the caller.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_gestion.h"
#include "business/lines/oferta_linea.h"
#include "platform/rtl/datetime.h"

class TArticulo;
class TMarca;
class TSubFamilia;
class TTicket;

// A time window of the day; only the time of day of either end counts.
struct THorarioOferta {
  TDateTime Desde = 0;
  TDateTime Hasta = 0;
};

// The record every kind's record starts with.
struct TDatosOferta {
  std::int32_t Oferta = 0;
  std::int32_t Tipo = 0;  // 1 discount or fixed price, 2 X-for-Y, 3 volume
  std::string CodigoPromocion;
  bool AcumulaPorArt = true;
  std::string TextoMailing;
  bool Enviada = false;
  bool Sincronizado = false;
  TDateTime FechaIni = 0;  // the moment of construction or Limpiar
  TDateTime FechaFin = 0;
  TDateTime HoraIni = 0;
  TDateTime HoraFin = kHoraFinDia;
  std::array<bool, 7> DiasSemana{true, true, true, true, true, true, true};  // Monday first

  static constexpr TDateTime kHoraFinDia = 86399000 / 86400000.0;  // 23:59:59
};

class TOferta : public TObjetoGestion, public TOfertaLinea {
 public:
  ~TOferta() override;

  virtual TDatosOferta& DatosOferta() = 0;
  virtual const TDatosOferta& DatosOferta() const = 0;

  // Number 0, dates the current moment, hours 00:00:00 to 23:59:59, every week
  // day, no promotion code or mailing text, scope and windows emptied, not sent,
  // accumulating, not synchronised; the kind stays.
  void Limpiar() override;
  // Copies the scope entries (with their marks and values) and the windows; the
  // kinds copy the record.
  void Copiar(const TOferta& origen);

  // The smallest number from 1 that no kind table uses. Raises when every number
  // up to 9999 is taken.
  TVariant NuevoCodigo(TIBQuery& query) override;
  // Deletes the kind row, the scope rows, the windows and the OFERTA row; returns
  // the OFERTA rows deleted.
  int Eliminar(TIBSQL& sql) override;

  // Applies the offer to the ticket's lines; never raises.
  virtual void Aplicar(TTicket& ticket) = 0;

  // The TIPO_ of the stored OFERTA row with this number, 0 when there is none.
  int ConsultarTipo(TIBQuery& query);
  // True when a stored line of any sale, invoice, ticket or kitchen-order table
  // names this offer.
  bool VecesAplicada(TIBQuery& query);
  // True when another offer names one of this offer's articles, brands or
  // subfamilies and starts before this one's first day and ends after it, or
  // starts between this one's first and last day (both included). Hours, week
  // days, windows and kinds are not compared.
  bool ComprobarConflictoOferta(TIBQuery& query);
  // Sets ENVIADA of the stored offer; the member is left alone. Returns the rows
  // updated.
  int MarcarEnviada(TIBSQL& sql, bool enviada);

  // Scope rows: deletes them all (flags loaded), or writes them: the single row
  // with three NULL codes when every list is empty, else one row per subfamily,
  // brand and article, with the entry's mark (1/0) and value (`conMarcas`) or
  // leaving both to the columns' defaults.
  int EliminarDetalle(TIBSQL& sql);
  void InsertarDetalle(TIBSQL& sql, bool conMarcas = true);

  // Windows: CargarHorarios appends the stored ones (in DESDE, HASTA order) and
  // returns how many; InsertarHorarios writes the list; EliminarHorarios deletes
  // the stored ones.
  int CargarHorarios(TIBQuery& query);
  void InsertarHorarios(TIBSQL& sql);
  int EliminarHorarios(TIBSQL& sql);
  void LimpiarHorarios();
  TListaPropia<THorarioOferta>& Horarios() { return FHorarios; }
  const TListaPropia<THorarioOferta>& Horarios() const { return FHorarios; }
  // True without windows; otherwise when the time of day of `momento` lies in a
  // window, both ends included (a window ending before it starts matches nothing).
  bool EnHorario(TDateTime momento) const;

  // The week days as seven '1'/'0' characters, Monday first; setting reads the
  // positions the text has and leaves the other days alone.
  std::string GetDiaSemana() const;
  void SetDiaSemana(const std::string& dias);

  TListaPropia<TArticulo>& Articulos() { return FArticulos; }
  const TListaPropia<TArticulo>& Articulos() const { return FArticulos; }
  TListaPropia<TSubFamilia>& SubFamilias() { return FSubFamilias; }
  const TListaPropia<TSubFamilia>& SubFamilias() const { return FSubFamilias; }
  TListaPropia<TMarca>& Marcas() { return FMarcas; }
  const TListaPropia<TMarca>& Marcas() const { return FMarcas; }
  // New scope entries with code and name.
  TArticulo& AgregarArticulo(const std::string& codigo, const std::string& nombre = {});
  TSubFamilia& AgregarSubFamilia(const std::string& codigo, const std::string& nombre = {});
  TMarca& AgregarMarca(const std::string& codigo, const std::string& nombre = {});
  // The first entry with that code, or null.
  TArticulo* BuscarArticulo(const std::string& codigo) const;
  TSubFamilia* BuscarSubFamilia(const std::string& codigo) const;
  TMarca* BuscarMarca(const std::string& codigo) const;
  bool TieneArticulo(const std::string& codigo) const { return BuscarArticulo(codigo) != nullptr; }
  bool TieneSubFamilia(const std::string& codigo) const { return BuscarSubFamilia(codigo) != nullptr; }
  bool TieneMarca(const std::string& codigo) const { return BuscarMarca(codigo) != nullptr; }
  TArticulo& GetArticulo(int i) const { return FArticulos.GetItem(i); }
  TSubFamilia& GetSubFamilia(int i) const { return FSubFamilias.GetItem(i); }
  TMarca& GetMarca(int i) const { return FMarcas.GetItem(i); }
  void LimpiarArticulos();
  void LimpiarSubFamilias();
  void LimpiarMarcas();

  // What an X-for-Y offer merges when applied (not owned; null until set).
  TArticulo* GetArticuloAplicar() const { return FArticuloAplicar; }
  void SetArticuloAplicar(TArticulo* articulo) { FArticuloAplicar = articulo; }
  TSubFamilia* GetSubFamiliaAplicar() const { return FSubFamiliaAplicar; }
  void SetSubFamiliaAplicar(TSubFamilia* subfamilia) { FSubFamiliaAplicar = subfamilia; }

  // The kind's number and its scope-row text ("DTO", "XY", "VOL").
  virtual std::int32_t NumeroTipo() const = 0;
  virtual const char* TextoTipo() const = 0;
  // As a sale line's offer: CopiarPortadorOferta (ofertas.h).
  std::unique_ptr<TOfertaLinea> CopiaParaLinea() const override;
  std::int32_t NumeroOferta() const override { return DatosOferta().Oferta; }

 protected:
  explicit TOferta(const TDeclaracion& declaracion);

  // The OFERTA row: number, kind, promotion code, accumulation, mailing text and
  // sent mark. The kinds' declarations describe their own row.
  static const TRegistro<TOferta>& DeclaracionComun();

  // For the kinds' constructors: the kind and the moment of construction.
  void IniciarDatos();
  // Reads the OFERTA columns the row has.
  void TrasLeer(TIBCustomStatement& dataset) override;

  // What the kinds share: the load (the common and kind rows, the scope with or
  // without the entries' marks, the windows; returns the scope rows read, 1 for
  // an offer without any, 0 when the offer does not exist), the insert (conflict
  // check, OFERTA row, windows, kind row, scope rows; returns the kind rows) and
  // the update (delete and insert again when no stored line uses the offer, else
  // rewrite in place, the scope with the entries' marks; returns the kind rows
  // written). The conflict is checked before anything is written. An insert
  // writes the marks only `conMarcas`.
  int ConsultarOferta(TIBQuery& query, bool conMarcas);
  // ConsultarOferta for a page of offers of this kind (ConsultarPagina): the
  // common and kind rows, then the scopes and the windows of all of them, each
  // in one statement per slice of numbers.
  TFilaPagina FilaPagina() const override;
  static void ConsultarAmbitosPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados, bool conMarcas);
  int InsertarOferta(TIBSQL& sql, bool conMarcas);
  int ModificarOferta(TIBSQL& sql, bool conMarcas);

 private:
  // The conflict check with a query of its own; raises the conflict.
  void ExigirSinConflicto(TIBSQL& sql);
  // The rows of an insert, once the conflict has been checked.
  int InsertarFilas(TIBSQL& sql, bool conMarcas);
  int EjecutarComun(TIBSQL& sql, const std::string& texto) const;
  // Sets `texto` on the statement with OFERTA_ bound to the number.
  void PrepararConNumero(TIBCustomStatement& sentencia, const std::string& texto) const;
  // The load's steps: the scope's statement up to its WHERE, an entry of the
  // scope and a window from their rows.
  void LimpiarAmbitoYHorarios();
  static std::string SqlAmbito(bool conMarcas);
  void AgregarAmbito(TIBCustomStatement& fila, bool conMarcas);
  void AgregarHorario(TIBCustomStatement& fila);

  TListaPropia<TArticulo> FArticulos;
  TListaPropia<TSubFamilia> FSubFamilias;
  TListaPropia<TMarca> FMarcas;
  TListaPropia<THorarioOferta> FHorarios;
  TArticulo* FArticuloAplicar = nullptr;
  TSubFamilia* FSubFamiliaAplicar = nullptr;
};
