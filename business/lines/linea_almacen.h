// TLineaAlmacen: the line of every stock document — the sales quote, order and
// delivery note (TSalidaAlmacen) and the purchase proposal, order and delivery
// note (TEntradaAlmacen). A sale line (TLineaVenta) with a warehouse, three more
// cascaded discounts, a withholding, a fee with its VAT and surcharge, served,
// ordered and bought quantities and states, a picture, an extended text, e-invoice
// data and the lines of other documents it is related to.
//
// Side. A line belongs to the document its owner link names: SalidaAlmacen (sales
// side: LINEASALIDA, VAL_PROP_LIN_SAL, REFERENCIASSALIDA, letter 'S') or
// EntradaAlmacen (purchase side: LINEAENTRADA, VAL_PROP_LIN_ENT,
// REFERENCIASENTRADA, letter 'E'); the owner sets the link and NUM_LIN and keys
// the line's rows (its TIPO_, SERIE_ and NUMERO_). Operations that store or load
// need a link and raise "La línea no tiene documento" before running anything
// without one.
//
// Ownership. The line owns its warehouse, fee, picture, extended text, child-row
// lists and its related lines, each of which owns the document object (type,
// series and number only) its own link names. It never owns its owner, nor the
// line LineaEnlazada points to (the line of another document being linked with
// it while a document is made from another).
//
// Amounts (linea_almacen_importes.cpp) round every operation away from zero in
// the direction the line's quantity chooses (directed_rounding.h), without
// touching the thread's floating-point environment. Storage
// (linea_almacen_filas.cpp) takes the caller's statement and never commits; its
// database errors reach the caller, which rolls back. References and quantities
// are in linea_almacen_referencias.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/conjunto_detalle.h"
#include "business/core/lista_propia.h"
#include "business/lines/documento_almacen_linea.h"
#include "business/lines/filas_linea_almacen.h"
#include "business/lines/linea_venta.h"
#include "business/lines/tasa_linea.h"
#include "platform/rtl/directed_rounding.h"
#include "platform/rtl/picture.h"

class TAlmacen;
class TArticulo;
class TDesglose;

// The terms of a line that a stock count or transfer never uses: the cascaded
// discounts 2 to 4, the withholding, the fee, the labour data, the price list,
// what was bought through purchase orders, the stock bar code. Held apart (TAparte), made on its first write.
struct TDatosComercialesLinea {
  double Dto2 = 0, ImpDto2 = 0;
  double Dto3 = 0, ImpDto3 = 0;
  double Dto4 = 0, ImpDto4 = 0;
  double PorRetencion = 0, ImpRetencion = 0;
  bool EsManoObra = false;       // a labour line (sales lines)
  std::string VendedorManoObra;  // vendedor_: the labour line's seller
  double ImporteTasas = 0;       // the fee amount of the line
  double IvaTasas = 0, ImpIvaTasas = 0;
  double RecargoTasas = 0, ImpRecargoTasas = 0;
  std::string DescripcionTasa;
  double PorcentajeTasa = 0;
  double ImporteTasa = 0;  // the fee per unit
  std::string Tarifa;      // the price list the line was priced with (sales lines)
  std::string RetoTipoper;
  double CantComprada = 0;  // bought through purchase orders (sales lines)
  std::int32_t Comprado = 0;
  std::string CodBarrasAlmacen;  // CODBARRAS of the stock tables, apart from the sale line's bar code
};

// The line's values beyond the sale line's, set directly (the record is the line's setters).
// PORCOMI and IMPCOMI are the sale line's PorComision and Comision, CAJAS its
// Cajas, BULTOSLIN its BultosLin.
struct TDatosLineaAlmacen : TDatosLineaVenta {
  TDatosLineaAlmacen() { Cantidad = 1; }

  double PorMargen = 0;  // margin over cost, percent (sales lines; not stored)
  double ImpMargen = 0;  // margin amount (sales lines; not stored)
  double CantServida = 0;
  double CantPedida = 0;
  std::int32_t Desglosada = 0;  // already split into one line per breakdown; not stored
  std::int32_t Servido = 0;  // 0 nothing served, 1 all, 2 part
  std::int32_t Pedido = 0;   // 0 nothing ordered, 1 all, 2 part
  TFACeDeLinea FACe;
  TAparte<TDatosComercialesLinea> Comercial;
};

class TLineaAlmacen : public TLineaVenta {
 public:
  // The line's row in LINEASALIDA and LINEAENTRADA (variants TLado) with its child
  // rows and the reference rows that name it.
  static const TRegistro<TLineaAlmacen>& Declaracion();
  // The article's codes a line row holds (ARTICULO_, MAGNITUD_, IVA_ of its side's
  // VAT type, SUBFAMILIA_, FAMILIA_, PROVEEDOR_), read as codes only; of any sale
  // line, whose rows in the stock and production tables carry them alike.
  static const TRegistro<TLineaVenta>& ColumnasArticulo();
  // The fee fields of a line row but its amount (IVA_TASAS … importe_tasa, the fee
  // by its number alone).
  static const TRegistro<TLineaAlmacen>& ColumnasTasas();
  // How a document names its lines: its key columns and the line's position.
  static inline const std::vector<std::string> kClaveDocumento = {"TIPO_", "SERIE_", "NUMERO_"};
  static constexpr const char* kPosicion = "NUM_LIN";

  TLineaAlmacen();
  ~TLineaAlmacen() override;

  TDatosLineaAlmacen& Datos() { return static_cast<TDatosLineaAlmacen&>(TLineaVenta::Datos()); }
  const TDatosLineaAlmacen& Datos() const { return static_cast<const TDatosLineaAlmacen&>(TLineaVenta::Datos()); }

  // --- Owner and side -------------------------------------------------------------
  // The owning sales document (TSalidaAlmacen) or purchase document
  // (TEntradaAlmacen), as lines see documents.
  TDocumentoAlmacenLinea* GetSalidaAlmacen() const { return FSalidaAlmacen; }
  void SetSalidaAlmacen(TDocumentoAlmacenLinea* documento) { FSalidaAlmacen = documento; }
  TDocumentoAlmacenLinea* GetEntradaAlmacen() const { return FEntradaAlmacen; }
  void SetEntradaAlmacen(TDocumentoAlmacenLinea* documento) { FEntradaAlmacen = documento; }
  // The owner (sales side first); null without one.
  TDocumentoAlmacenLinea* Documento() const;
  bool EsVenta() const { return FSalidaAlmacen != nullptr; }
  bool EsCompra() const { return FSalidaAlmacen == nullptr && FEntradaAlmacen != nullptr; }
  // The side; "La línea no tiene documento" (std::runtime_error) without an owner.
  TLado Lado() const;
  // A related line's own document (NuevoDocumentoAlmacen) of `tipo` on `lado`,
  // holding that series and number: the line owns it and points to it on that
  // side. False, and no document, for a type other than 8, 9 and 10.
  bool CrearDocumento(TLado lado, std::int32_t tipo, std::int32_t serie, std::int32_t numero);

  // --- Data ------------------------------------------------------------------------
  // Copies `origen` into this line: the sale line, the warehouse, both owner links,
  // the extended text, the values but the served, ordered and bought quantities,
  // margin and labour data, a copy of the fee, the picture, SERVIDO from an order
  // and PEDIDO from a quote, and the related lines of this line's side, each with a
  // new document of its kind, series and number. Returns this line.
  TLineaAlmacen& Copiar(const TLineaAlmacen& origen);
  // The stock line's bar code (CODBARRAS of the stock tables).
  void SetCodBarras(std::string codigo) {
    Datos().Comercial.Poner(&TDatosComercialesLinea::CodBarrasAlmacen, std::move(codigo));
  }

  // The warehouse, built when first asked for; its code alone is read and set
  // without building it.
  TAlmacen& GetAlmacen() const;
  std::string& CodigoAlmacen() { return FAlmacen.GetCodigo(); }
  const std::string& CodigoAlmacen() const { return FAlmacen.GetCodigo(); }
  // The warehouse object was built (GetAlmacen, Copiar), not only its code set.
  bool AlmacenConstruido() const { return FAlmacen.Construido(); }
  // The fee, null when none.
  TTasaLinea* GetTasa() const { return FTasa.get(); }
  void SetTasa(std::unique_ptr<TTasaLinea> tasa);
  // The picture as its stored bytes, in whatever format they are (empty: none),
  // and whether they are what the line should store: loaded (CargarImagen, a
  // document's loader) or set since the line was built. Only a known picture is
  // written by an update; an unknown one leaves the stored picture alone.
  const std::string& GetImagenBytes() const;
  bool GetImagenConocida() const { return FImagenConocida; }
  void SetImagen(std::string bytes);
  // The picture decoded (PictureFromStream: EInvalidGraphic for bytes of a known
  // format it cannot decode; the empty picture for another format).
  TPicture GetImagen() const;
  std::vector<std::string>& TextoAmpliado();
  const std::vector<std::string>& TextoAmpliado() const;

  // --- Related lines (linea_almacen_referencias.cpp) ---------------------------------
  TListaPropia<TLineaAlmacen>& Referencias();
  const TListaPropia<TLineaAlmacen>& Referencias() const;
  TLineaAlmacen* GetLineaEnlazada() const { return FLineaEnlazada; }
  void SetLineaEnlazada(TLineaAlmacen* linea) { FLineaEnlazada = linea; }
  // The side letter a listed line was read with ('S', 'E'; NUL for a line that
  // was not read), which its reference row keeps.
  char GetLetraReferencia() const { return FLetraReferencia; }

  // Replaces Referencias by the lines of either side that point to this line (a
  // UNION ALL of both reference tables ordered by the pointing line's number),
  // each with a document of its kind holding its series and number: type 8 and 10
  // by this line's side, 9 by the row's ES letter. LineaEnlazada ends on the last
  // line listed. Returns the records read; the query stays open.
  virtual int ConsultarReferencias(TIBQuery& query);
  // Frees the listed lines with their documents; LineaEnlazada is cleared when it
  // points to one of them. Returns how many there were.
  int LimpiarReferencias();
  // Writes the row by which `l` points to `r` (in l's side's table, ES l's letter,
  // ES_REF r's). Nothing without both; "La línea no tiene documento" before
  // writing when either has no document.
  virtual void InsertarReferencia(TIBSQL& sql, TLineaAlmacen* l, TLineaAlmacen* r);
  // Replaces the stored rows by which this line points to others with one per
  // listed line (ES_REF the letter it was read with, else its side's). Nothing
  // with an empty list; every document is checked before anything is written.
  virtual void GuardarReferencias(TIBSQL& sql);
  // Add `cantidad` to the stored CANT_SERVIDA / CANT_PEDIDA in one statement; the
  // object's field does not change. Return the rows updated.
  int SumarCantServida(TIBSQL& sql, double cantidad);
  int SumarCantPedida(TIBSQL& sql, double cantidad);
  // A sales line stores CantComprada := `cantidad` (replacing the stored one) with
  // its COMPRADO; a purchase line answers 0 and changes nothing.
  int GuardarCantComprada(TIBSQL& sql, double cantidad);
  // The quantity in units: CANTIDAD, times the stock-formula factor of the
  // selected breakdown, times the unit's box factor (rounded to 2 decimals) when
  // the unit counts boxes.
  double GetCantidadUnidades() const { return CantidadUnidades(RoundingDirection::Nearest); }
  // CAJAS := whole boxes of the units (0 when the unit does not count boxes).
  double CalcularCajas() { return CalcularCajas(RoundingDirection::Nearest); }

  // --- Amounts (linea_almacen_importes.cpp) ---------------------------------------
  // The line's amounts from its quantity by the document's type (8 CANTIDAD, 9
  // CANT_PEDIDA and 10 CANT_SERVIDA when above 0, else CANTIDAD, other types 0),
  // price, cascaded discounts, VAT type, customer or supplier, series and fee,
  // every operation rounded away from zero in the quantity's direction; sales
  // lines rounded to NDecimales when the document's options say so. Without an
  // owner the base and tax amounts come out of quantity 0 and the total stays.
  void CalcularImportes() override;
  // The simpler recomputation: no rounding, no fee, no withholding; discounts side
  // by side on the whole base (with `mantenerDto` the first discount amount as it
  // is); the margin of sales lines.
  virtual void RecalcularImportes(bool mantenerDto);

  // --- Storage (linea_almacen_filas.cpp) ------------------------------------------
  using TLineaVenta::Insertar;
  // Writes the line's row (HORA the current moment, IMPCOMI recomputed and kept),
  // its new breakdown (looked up first; a concurrent insert of the same one is
  // used as stored, or fails with the lock-conflict text), its property values,
  // the breakdown's tariffs when the article copy is modified, its intrastat row
  // for an EU party and an article with a combined-nomenclature code, and a sales
  // line's e-invoice row. Returns the rows of the line's own INSERT.
  virtual int Insertar(TIBSQL& sql);
  // Reloads the stored line at its NUM_LIN: its row with its property values
  // (matched against the article's breakdowns, in PROPIEDAD_ order), fee key,
  // offer, labour data and a sales line's e-invoice data; with `conReferencias`
  // its related lines. Returns the rows read (0: not stored, nothing changed but
  // the e-invoice fields of a sales line).
  virtual int Consultar(TIBQuery& query, bool conReferencias);
  // Rewrites the stored line: its row (SERVIDO recomputed from the served
  // quantity, HORA the moment, IMPCOMI kept, the picture only when known), then
  // its property values and e-invoice row; its stored intrastat row stays as it
  // is, the line's own. A line that is not
  // stored writes nothing else and answers 0; every error reaches the caller (a
  // lock conflict as ERegistroOcupado).
  virtual int Modificar(TIBSQL& sql);
  bool ExisteLinea(TIBQuery& query);
  // Reads a sales row's labour flag and seller (es_mano_obra, vendedor_ when
  // the flag is not NULL).
  void LeerManoObra(TIBCustomStatement& fila);
  // Reloads the ten discount fields and the total; a failure goes to the warning
  // list and answers 0.
  virtual int ConsultarDescuentos(TIBQuery& query);
  // Loads the stored picture bytes (a NULL one keeps the line's); the picture is
  // then known. Returns the rows read.
  int CargarImagen(TIBQuery& query);

  // --- Commission, rebate, e-invoice (linea_almacen_filas.cpp) ----------------------
  // The commission of the owning sales document's seller for the line's article:
  // its table's row for the article, else the subfamily, else the family, else
  // the seller's own. The query stays open.
  double GetComisionVendedor(TIBQuery& query);
  // Stores RAPEL_GENERADO and RAPEL_CODIGO (NULL at 0 or below) of a sales line.
  int GuardarRapel(TIBSQL& sql);
  // Replaces the line's e-invoice row: deleted, then written when the line has
  // e-invoice data; returns the rows written.
  virtual int GuardarDatosFACe(TIBSQL& sql);

  // --- The line as a document's detail --------------------------------------------
  // The child rows it holds, filled from the line before they are written.
  TConjuntoDetalle<TValorLinea>& Valores();
  TConjuntoDetalle<TIntrastatLinea>& Intrastat();
  TConjuntoDetalle<TFACeLinea>& FilasFACe();
  // What follows the line's own INSERT or UPDATE, before its child rows are
  // written: the new breakdown and its tariffs, the stored commission and served
  // state, a known picture (update), and the child lists filled (a line whose
  // intrastat row was read keeps it).
  void TrasInsertar(TIBSQL& sql);
  void TrasModificar(TIBSQL& sql);

  // Column `columna` of a document's key as a line row binds it (0 NUMERO_, 1
  // SERIE_, 2 TIPO_); NULL without a document.
  static TValorCampo ValorClave(const TDocumentoAlmacenLinea* documento, int columna);

  // The values the row is written with.
  double ComisionCalculada() const;
  std::int32_t ServidoCalculado() const;
  double FactorLado() const;  // the side's factor: the breakdown's, else the article's; 1 without owner

 protected:
  // For a derived line whose record derives TDatosLineaAlmacen.
  explicit TLineaAlmacen(std::unique_ptr<TDatosLineaAlmacen> datos);

  // The key of the line's rows: the document's type, series and number.
  TClaveDetalle ClaveDocumento() const;
  static TClaveDetalle ClaveDe(const TDocumentoAlmacenLinea& documento);
  // The detail that names one line in its document, for its child rows, and its
  // child detail whose rows `item` declares, on `lado`.
  static const TDetalle& DetalleLinea();
  static const TDetalle& Hija(const TDeclaracion& item, TLado lado);
  // Inserts the selected breakdown when it is new and not stored yet; nothing
  // without one.
  void InsertarDesgloseNuevo(TIBSQL& sql);
  // Fills Valores from the selected breakdown (none without one).
  void PrepararValores();
  // The stock-formula factor of the selected breakdown (1 without one).
  double FactorFormula() const;
  double CantidadUnidades(RoundingDirection direccion) const;
  double CalcularCajas(RoundingDirection direccion);

 private:
  void PrepararHijas();
  // The intrastat row is known: read, written, or known to be none.
  bool IntrastatCargado() const;
  // The intrastat row of a new line: its party's terms and its article's code,
  // for a party within the European Union and an article with a code.
  void PrepararIntrastat();
  // The quantity of the amounts by the owner's type.
  double CantidadSegunTipo() const;
  bool PorCajas() const;

  static std::string& CodigoDe(TAlmacen& almacen);
  TReferencia<TAlmacen, &TLineaAlmacen::CodigoDe> FAlmacen;
  std::unique_ptr<TTasaLinea> FTasa;
  // What most lines never hold (the picture, the extended text, the related
  // lines and the child-row lists): made when first asked for to change; read
  // before, each is empty.
  struct TAnexos;
  TAnexos& Anexos();
  std::unique_ptr<TAnexos> FAnexos;
  bool FImagenConocida = false;
  bool FIntrastatSinFila = false;  // inserted without a list: it has no intrastat row
  TDocumentoAlmacenLinea* FSalidaAlmacen = nullptr;
  TDocumentoAlmacenLinea* FEntradaAlmacen = nullptr;
  TLineaAlmacen* FLineaEnlazada = nullptr;
  std::unique_ptr<TDocumentoAlmacenLinea> FDocumentoPropio;  // a related line's document
  char FLetraReferencia = '\0';
};

// Selects on `articulo` the breakdown whose values are those of `nuevo` (the
// stored property values of a line): the first of the article's breakdowns whose
// trimmed value codes equal them position by position, and then `nuevo` is
// freed and null returned; else `nuevo` is added selected and returned.
TDesglose* SeleccionarDesglose(TArticulo& articulo, std::unique_ptr<TDesglose> nuevo);
