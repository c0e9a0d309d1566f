// TArticulo: one article (table ARTICULO, text key ARTICULO_ of 14) with what
// describes it around the row: its warehouse stock rows, bar codes, supplier
// references, breakdowns, properties, brand, purchase VAT, fee, extras and extra
// groups, printers, kitchen monitors, allergens and attached files
// (FICHERO_ARTICULO). Document lines, kits, offers and loyalty rules hold article
// copies; a point-of-sale copy also carries the line-only fields (comment, extras,
// kitchen-order marks, quantity), which are never stored.
//
// Ownership. The article owns its lists, brand, purchase VAT, fee (only when it has
// one), breakdown set, property set and font. It holds, without owning, its
// subfamily (which holds its own family), family, unit, sales VAT and supplier:
// a TObjetosArticulo attached by the holder (objetos_articulo.h). Operations skip
// a held object that is not attached. The set-menu group is only pointed to.
//
// Limpiar keeps the button colour and font, the allergens, IncPrecio, Perfil and the
// set-menu group, and stamps FechaAlta and TimeUpdate with the moment of the call.
// Copiar copies the record and the objects but not the bar codes, supplier
// references, offers, font, the four price-option flags, IncPrecio, Perfil, the
// set-menu group, attached files or flags; every warehouse row and breakdown of
// the copy belongs to this article.
//
// Loading (articulo_carga.cpp) and writing (articulo_escritura.cpp) take the
// caller's query and statement and never commit; the writes need an active
// transaction. Nothing loads the bar codes, supplier references, printers, kitchen
// monitors or allergens: whoever needs them fills those lists, and the writes
// store exactly what the lists hold. Deleting an article removes its stock rows,
// bar codes and supplier references; its other satellite rows stay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/conjunto_propiedades.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/marca.h"
#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "platform/rtl/datetime.h"

class TAlergeno;
class TAlmacen;
class TCodigoBarras;
class TExtraArticulo;
class TFamilia;
class TGrupo;
class TGrupoExtraArticulo;
class TImpresora;
class TMagnitud;
class TMonitorCocina;
class TObjetosArticulo;
class TOferta;
class TProveedor;
class TRefProveedor;
class TSubFamilia;
class TTasa;

// The font of the point-of-sale button.
enum class TEstiloFuente : std::uint8_t { Ninguno, Negrita, Cursiva, Subrayado, Tachado };
struct TFuenteBoton {
  std::string Nombre = "Tahoma";
  std::int32_t Color = 0;
  std::int32_t Tamano = 8;
  TEstiloFuente Estilo = TEstiloFuente::Ninguno;
};

struct TDatosArticulo {
  static constexpr std::int32_t kColorBotonDefecto = 6671237;  // red 133, green 203, blue 101

  std::string Articulo;
  std::string Nombre;  // in a line's copy, the line's concept
  std::string ArtAlias;
  double Tarifa1 = 0, Tarifa2 = 0, Tarifa3 = 0;
  double Tarifa1S = 0, Tarifa2S = 0, Tarifa3S = 0;
  bool MargenFijo = false;
  double MargenT1 = 0, MargenT2 = 0, MargenT3 = 0;
  double MargenT1S = 0, MargenT2S = 0, MargenT3S = 0;
  double MargenComT1 = 0, MargenComT2 = 0, MargenComT3 = 0;
  double MargenComT1S = 0, MargenComT2S = 0, MargenComT3S = 0;
  double Ptp = 0;
  double PrecioCoste = 0;
  double PuntoVerde = 0;
  double Factor = 1;
  double FactorCompra = 1;
  std::string Texto;
  std::string CtaConVen;
  std::string CtaConCom;
  std::string RefProveedor;
  std::string Comentario;  // a point-of-sale line's copy; no column
  std::string Imagen;
  std::string Grupo;  // button group, NULL when empty
  std::int32_t Posicion = 0;
  std::int32_t PosicionGAMV = 0;
  std::int32_t ColorBoton = kColorBotonDefecto;
  TFuenteBoton Fuente;
  TDateTime FechaAlta = 0;  // the moment of construction or Limpiar
  TDateTime FechaBaja = 0;  // 0: none
  // Price options the caller sets before a price calculation.
  bool IvaIncPrecios = false;
  bool IvaIncPreciosCompras = false;
  bool RecIncPrecios = false;
  bool RecIncPreciosCompras = false;
  double PorTasa = 0;
  double ImpTasa = 0;
  std::string CtaConTasaVen;
  std::string CtaConTasaCom;
  std::string TextoAmpliado;
  double Peso = 0;
  double Fianza = 0;
  double Portes = 0;
  std::string ArtAsociado;
  TDateTime TimeUpdate = 0;
  bool Sincronizado = false;
  std::int32_t IntstCn8 = 0;
  double DtoCompra = 0;
  double CosteBruto = 0;
  double DtoMaterialRep = 0;
  double Litros = 0;
  double PorDtoMaximo = -1;  // -1: no limit (NULL)
  double IncPrecio = 0;      // an extra's or a set-menu dish's increment; no column
  std::int16_t OrdArt = 1;
  // A ticket line's copy.
  bool OrdenEnviado = false;
  bool ComandaImpresa = false;
  bool ActCom = false;
  double ImporteExtras = 0;
  bool ExtrasAuto = true;
  std::int32_t TiempoPreparacion = 0;
  std::int32_t PosComensal = 0;
  double Cantidad = 1;  // an extra's or a set-menu dish's quantity
  std::int32_t NumLinComanda = -1;
  bool AfectaStock = true;
  bool Canjeable = false;
  std::int32_t PuntosCanje = 0;
  std::string FormulaStock;
  std::string Perfil;  // terminal profile whose button placement applies
  bool ArtWeb = false;
  bool ArtGastoHotel = false;
  char Facturable = 'S';
  std::string RegistroMapa;
  bool ImpParalela = false;
  bool DenomComun = false;
};

class TArticulo : public TObjetoDeclarado<TArticulo, TDatosArticulo> {
 public:
  static const TRegistro<TArticulo>& Declaracion();

  TArticulo();
  ~TArticulo() override;

  void Limpiar() override;
  TArticulo& Copiar(const TArticulo& origen);
  // This article, fresh, made what LeerDeDataSet of the row `leido` was read
  // from would leave it (record, font, objects, flags and reading error),
  // without reading that row's columns again: the copy a page's lines take of
  // the article read once for them.
  TArticulo& CopiarDeFila(const TArticulo& leido);
  std::string GetDescripcionAux() const override { return Datos().Imagen; }

  // Loading. ConsultarCompleto finds the article by code (a code longer than the
  // column's 14 characters finds none), or by name regardless of case when the
  // code is empty and the name is not, and reads the row with its unit, VAT types, fee and the placement of
  // Perfil's button, then its properties, breakdowns (the missing combinations
  // too unless `sinGenerar`) and attached files. Returns the rows found; without
  // one the article is unchanged. A found article is loaded and not new, and
  // modified only when combinations were added (they are not stored yet). A
  // failing breakdown load is logged (Avisar, level 4) and the article is still
  // found, with the breakdowns read so far; any other failure raises.
  int ConsultarCompleto(TIBQuery& query, bool sinGenerar);
  int Consultar(TIBQuery& query) override { return ConsultarCompleto(query, false); }
  // After the article was read from its own row (LeerDeDataSet), reads again
  // from `fila`, a row of a line alone, every column of its row, unit, sale VAT
  // type and fee that the line's row holds too: what a row joining the line's
  // columns before the article's would have given it.
  void LeerDeFilaLinea(TIBCustomStatement& fila);
  // Appends to `clave` the values of `fila` that LeerDeFilaLinea reads (its
  // article's, unit's and sale VAT type's columns): two lines of one article
  // whose keys match read into equal articles. False, and nothing appended,
  // for a row that names a fee (read with VAT types of its own).
  static bool ClaveDeFilaLinea(TIBCustomStatement& fila, std::string& clave);
  // True when the code is stored; the stored code and name are then taken. The
  // flags do not change.
  bool Existe(TIBQuery& query) override;
  // Each replaces its list from the database and returns the rows read: the stock
  // rows with their warehouses (in warehouse order), the properties (in code
  // order, without values), the extra groups with the article's own limits where
  // it has them (in the article's order).
  int CargarAlmacenes(TIBQuery& query);
  // Appends the stock row of `fila`, a row of CargarAlmacenes' statement.
  void LeerAlmacen(TIBCustomStatement& fila);
  int CargarPropiedades(TIBQuery& query);
  int CargarGruposExtra(TIBQuery& query);
  // Reads the stored cost price, purchase discount and gross cost and returns the
  // gross cost; 0 and nothing changed when the article is not stored.
  double ConsultarCoste(TIBQuery& query);
  // True when the article is a combined article (COMBINADO).
  bool EsCombinado(TIBQuery& query) const;

  // Writing. Insertar stores the row and every satellite: placement, stock rows,
  // bar codes, supplier references, extra groups, printers, kitchen monitors,
  // allergens, property links, breakdowns and attached files.
  // ActualizarArticulo updates the row and brings every satellite in line with the
  // object: rows of the lists it no longer has are deleted, stock rows, bar codes
  // and supplier references kept are updated (a stored supplier reference is left
  // as it is), new ones inserted, the link tables rewritten, modified breakdowns
  // saved and the attached files replaced. `conStock` also writes the stock of
  // warehouse rows already stored; a new row is always inserted with its stock.
  // Modificar is ActualizarArticulo without stock. Every failure raises (the
  // caller rolls back); a property-link delete is tolerated only when the link
  // table does not exist, and then no link is written.
  int ActualizarArticulo(TIBSQL& sql, TIBQuery& query, bool conStock);
  int Modificar(TIBSQL& sql) override;
  // Writes the six prices alone.
  int ModificarTarifas(TIBSQL& sql);
  // Deletes the stock rows, bar codes (of every breakdown) and supplier references,
  // then the row; a row that cannot be deleted (an article that another row refers
  // to) raises after the satellites are gone, so the caller must roll back.
  int Eliminar(TIBSQL& sql) override;
  // Stores the button group and position: for Perfil's placement (deleted when the
  // group is blank) or, without a profile, in the article's own row.
  int GuardarPosicion(TIBSQL& sql) const;
  // Sets the stock of `fila`'s warehouse row to the sum of the breakdowns' stock
  // there (0 without breakdown stock rows).
  int RecalcularStockDesgloses(TIBSQL& sql, const TAlmacen& fila) const;
  // The link tables: one row per item of the list (returning the items) and the
  // delete of all the article's rows (returning the rows deleted).
  int InsertarGruposExtra(TIBSQL& sql) const;
  int EliminarGruposExtra(TIBSQL& sql) const;
  int InsertarImpresoras(TIBSQL& sql) const;
  int EliminarImpresoras(TIBSQL& sql) const;
  int InsertarMonitoresCocina(TIBSQL& sql) const;
  int EliminarMonitoresCocina(TIBSQL& sql) const;
  int InsertarAlergenos(TIBSQL& sql) const;
  int EliminarAlergenos(TIBSQL& sql) const;
  int InsertarPropiedades(TIBSQL& sql) const;
  int EliminarPropiedades(TIBSQL& sql) const;

  // True when the article has a stock row in warehouse `almacen`.
  bool ExisteEnAlmacen(TIBQuery& query, const std::string& almacen) const;
  // Binds the classification codes a satellite row copies, for each of the
  // parameters magnitud_, iva_, subfamilia_ and familia_ the statement has: the
  // unit's code, the sales VAT's code when above 0, the subfamily's code and the
  // code of the subfamily's own family; NULL when missing or empty.
  void EnlazarClasificacion(TIBCustomStatement& sentencia) const;

  // Held objects (null until attached).
  TSubFamilia* GetSubFamilia() const { return FSubFamilia; }
  TFamilia* GetFamilia() const { return FFamilia; }
  TMagnitud* GetMagnitud() const { return FMagnitud; }
  TIva* GetIva() const { return FIva; }
  // Builds the holder's supplier when it was not built yet.
  TProveedor* GetProveedor() const;
  // The supplier's code, read and set without building the holder's supplier;
  // "" (and nothing set) without one.
  std::string CodigoProveedor() const;
  void SetCodigoProveedor(std::string codigo);
  TGrupo* GetGrupoMenu() const { return FGrupoMenu; }
  void SetGrupoMenu(TGrupo* grupo) { FGrupoMenu = grupo; }

  // Owned objects.
  TIva& GetIvaCompra() { return FIvaCompra; }
  const TIva& GetIvaCompra() const { return FIvaCompra; }
  TMarca& GetMarca() { return FMarca; }
  const TMarca& GetMarca() const { return FMarca; }
  // CargarPropiedades' statement past its SELECT and up to its WHERE (the
  // article's rows of ART_PROP as AP).
  static constexpr const char* kSqlPropiedades =
      "P.PROPIEDAD_, P.NOMBRE, P.DESCRIPCION, P.VALORESVARIABLES, P.VALORESDINAMICOS, P.VALORESNUMERICOS, "
      "P.VALORESFECHA, P.VALORESFECHACAD, P.IMAGEN, P.CONTADOR_GA, P.MASCARA_GA, P.NUMDIGITCONTADOR "
      "FROM ARTICULO A JOIN ART_PROP AP ON A.ARTICULO_=AP.ARTICULO_ JOIN PROPIEDAD P ON AP.PROPIEDAD_=P.PROPIEDAD_ ";
  TConjuntoPropiedades& GetPropiedades() { return FPropiedades; }
  const TConjuntoPropiedades& GetPropiedades() const { return FPropiedades; }
  TConjuntoDesgloses& GetDesgloses() { return FDesgloses; }
  const TConjuntoDesgloses& GetDesgloses() const { return FDesgloses; }
  TDesglose& GetDesglose(int index) const { return FDesgloses.GetItem(index); }
  // The fee, null when the article has none.
  TTasa* GetTasa() const { return FTasa.get(); }
  TTasa& CrearTasa();
  void LiberarTasa();

  // The owned lists; each Limpiar… frees the items and returns how many there were.
  TListaPropia<TAlmacen>& Almacenes() { return FAlmacenes; }
  const TListaPropia<TAlmacen>& Almacenes() const { return FAlmacenes; }
  TListaPropia<TCodigoBarras>& CodigosBarras() { return FCodigosBarras; }
  const TListaPropia<TCodigoBarras>& CodigosBarras() const { return FCodigosBarras; }
  TListaPropia<TOferta>& Ofertas() { return FOfertas; }
  const TListaPropia<TOferta>& Ofertas() const { return FOfertas; }
  TListaPropia<TRefProveedor>& RefsProveedor() { return FRefsProveedor; }
  const TListaPropia<TRefProveedor>& RefsProveedor() const { return FRefsProveedor; }
  TListaPropia<TExtraArticulo>& Extras() { return FExtras; }
  const TListaPropia<TExtraArticulo>& Extras() const { return FExtras; }
  TListaPropia<TGrupoExtraArticulo>& GruposExtra() { return FGruposExtra; }
  const TListaPropia<TGrupoExtraArticulo>& GruposExtra() const { return FGruposExtra; }
  TListaPropia<TImpresora>& Impresoras() { return FImpresoras; }
  const TListaPropia<TImpresora>& Impresoras() const { return FImpresoras; }
  TListaPropia<TMonitorCocina>& MonitoresCocina() { return FMonitoresCocina; }
  const TListaPropia<TMonitorCocina>& MonitoresCocina() const { return FMonitoresCocina; }
  TListaPropia<TAlergeno>& Alergenos() { return FAlergenos; }
  const TListaPropia<TAlergeno>& Alergenos() const { return FAlergenos; }
  int LimpiarAlmacenes();
  int LimpiarCodigosBarras();
  int LimpiarOfertas();
  int LimpiarRefsProveedor();
  int LimpiarExtras();
  int LimpiarGruposExtra();
  int LimpiarImpresoras();
  int LimpiarMonitoresCocina();
  int LimpiarAlergenos();
  TExtraArticulo& GetExtra(int index) const { return FExtras.GetItem(index); }
  TGrupoExtraArticulo& GetGrupoExtra(int index) const { return FGruposExtra.GetItem(index); }
  TImpresora& GetImpresora(int index) const { return FImpresoras.GetItem(index); }
  TMonitorCocina& GetMonitorCocina(int index) const { return FMonitoresCocina.GetItem(index); }
  TAlergeno& GetAlergeno(int index) const { return FAlergenos.GetItem(index); }

  // Delegated to the property set: some property has dynamic values / none has
  // variable values.
  bool TieneValoresDinamicos() const { return FPropiedades.TieneValoresDinamicos(); }
  bool TieneValoresFijos() const { return FPropiedades.SinValoresVariables(); }

  // --- Prices, offers and point-of-sale line data (articulo_precios.cpp) ---------
  // Each non-zero sales price becomes PrecioDesdeMargen of its commercial margin
  // (MargenComT1 for Tarifa1 ... MargenComT3S for Tarifa3S); a price of 0 stays 0.
  // The caller sets the four price options first.
  void CalcularTarifasDesdeMargen();
  // The price that gives commercial margin `margen` (percent) over the cost, net
  // of purchase VAT (and surcharge) when the cost includes them, converted from
  // purchase to sales units unless the unit is priced per box or a factor is 0,
  // with sales VAT (and surcharge) when prices include them. 0 for a margin of 100
  // or a cost of 0. Not rounded.
  double PrecioDesdeMargen(double margen) const;
  // Replaces the offer list with the offers valid at `momento` (its date and time
  // between the offer's start and end) on the database server's current week day
  // (among the offer's days, whatever the moment's) that
  // name the article, then its brand, then its subfamily: an offer found by more
  // than one of them is listed once for each. Each offer is loaded whole with a
  // query of its own on the same transaction. Errors raise; the offers loaded
  // before stay.
  void CargarOfertas(TIBQuery& query, TDateTime momento);
  // A line copy's extras: a new extra with an article of its own (with its own
  // classification objects) or with an empty comment, numbered by the new count.
  TExtraArticulo& NuevoExtra();
  TExtraArticulo& NuevoComentarioExtra();
  // The sum of the extras' price increments.
  double SumaIncrementosExtras() const;
  // True when one of the kitchen monitors has that code.
  bool TieneMonitorCocina(const std::string& monitor) const;
  // --------------------------------------------------------------------------------

 protected:
  void CopiarObjetos(const TArticulo& origen) override;
  // The unit, VAT types, font and fee of the same row.
  void TrasLeer(TIBCustomStatement& dataset) override;
  void TrasInsertar(TIBSQL& sql) override;

 private:
  friend class TObjetosArticulo;

  void CopiarRetenidos(const TArticulo& origen);
  // The source's supplier copied into the holder's (built for it).
  void CopiarProveedor(const TArticulo& origen);
  // The supplier as it stands: the holder's once another of its articles built
  // it; null while none is built (or without one).
  TProveedor* ProveedorConstruido() const;
  // The first 10 characters of Perfil, as placements are keyed.
  std::string PerfilClave() const;
  // Each list's rows point to this article before they are written.
  void AdoptarFilas();
  void GuardarAlmacenes(TIBSQL& sql, TIBQuery& query, bool conStock);
  void GuardarCodigosBarras(TIBSQL& sql, TIBQuery& query);
  void GuardarRefsProveedor(TIBSQL& sql, TIBQuery& query);
  void GuardarPropiedades(TIBSQL& sql) const;

  TSubFamilia* FSubFamilia = nullptr;
  TFamilia* FFamilia = nullptr;
  TMagnitud* FMagnitud = nullptr;
  TIva* FIva = nullptr;
  // The supplier; null while the holder's is not built yet (FProveedorPendiente).
  mutable TProveedor* FProveedor = nullptr;
  mutable bool FProveedorPendiente = false;
  TObjetosArticulo* FObjetos = nullptr;  // the holder that attached them
  TGrupo* FGrupoMenu = nullptr;

  TListaPropia<TAlmacen> FAlmacenes;
  TListaPropia<TCodigoBarras> FCodigosBarras;
  TListaPropia<TOferta> FOfertas;
  TListaPropia<TRefProveedor> FRefsProveedor;
  TConjuntoDesgloses FDesgloses;
  TIva FIvaCompra;
  std::unique_ptr<TTasa> FTasa;
  TListaPropia<TExtraArticulo> FExtras;
  TListaPropia<TGrupoExtraArticulo> FGruposExtra;
  TListaPropia<TImpresora> FImpresoras;
  TListaPropia<TMonitorCocina> FMonitoresCocina;
  TMarca FMarca;
  TConjuntoPropiedades FPropiedades;
  TListaPropia<TAlergeno> FAlergenos;
};
