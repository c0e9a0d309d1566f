// TLineaVenta: a sale line, the base of every document line: its copy of the
// article sold (with the subfamily, family, unit, VAT and supplier objects the
// line creates for it; shared by the lines of a page read that name the same
// article until one changes it), the quantity, price, discounts and the amounts computed
// from them, the seller, and what a point-of-sale line carries besides: a set
// menu, a kit (combined article, pack or voucher), extras on its article,
// kitchen-order marks, the offer it was sold under, the line it cancels.
//
// Ownership. The line owns its record, article copy and classification objects,
// set menu, kit, offer and seller. It does not own its document (the owner that
// numbers and keys its rows) nor the line it cancels. The destructor is virtual:
// documents free their lines through this class.
//
// Storage in the point-of-sale tables (linea_venta_tpv.cpp, fila_anexa.h,
// linea_comanda.cpp) asks the owner for its point-of-sale side (PuntoVenta);
// every write runs in the caller's transaction and raises what the database
// raises. The warehouse line derives this class with a record of its own,
// derived from TDatosLineaVenta, which it hands to the protected constructor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "business/catalogue/articulo.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/core/aparte.h"
#include "business/core/declaracion.h"
#include "business/core/maestro_compartido.h"
#include "business/core/portador_datos.h"
#include "business/core/referencia.h"
#include "business/lines/documento_linea.h"
#include "business/lines/oferta_linea.h"
#include "business/users/vendedor.h"
#include "platform/rtl/datetime.h"

class TDesglose;
class TPuntoVentaLinea;
class TExtraArticulo;
class TKit;
class TMenuTPV;
class TIBQuery;
class TIBSQL;
class TIBCustomStatement;

// What point-of-sale lines carry and few others use (a sales line its rebate and
// loyalty points): the kitchen order, the ticket a line comes from, the marks of
// the ticket's offers, the terminal, the appointment, the tariff and bar code, the set-menu
// marks. Held apart (TAparte), made on its first write.
struct TDatosTPVLinea {
  bool ComandaImpresa = false;
  bool ActCom = false;      // kitchen-order update mark of a parked line
  bool RefTicket = false;   // SerieTicket and NumTicket hold a ticket
  bool OrdEnviado = false;  // ORDENVIADO
  bool LinAnulada = false;  // the line cancels another
  bool OfertaAplicada = false;  // the ticket's offers changed the line
  bool ArtCargAuto = false;
  bool ParteDeMenu = false;  // the line is a dish of a set menu
  bool EsMenu = false;       // the line carries a set menu
  double UdsComanda = 0;  // units already sent to the kitchen
  std::int32_t SerieTicket = 0;  // the ticket a point-of-sale invoice line comes from
  std::int32_t NumTicket = 0;
  double RapelGenerado = 0;
  std::int32_t RapelCodigo = 0;
  std::int32_t TfidePuntosCanjeados = 0;
  std::int32_t Cita = 0;  // below 1: none
  std::int32_t EstadoArt = 0;
  double PrecioTar = 0;       // the tariff price an offer replaced
  double PrecioGuardado = 0;  // the price an X-for-Y offer replaced; stored nowhere
  std::string IdTerminalLin;
  std::string CodTarifa;
  std::string CodBarras;
};

// The line's values, named after the columns that store them; flags stored "S"/"N"
// or 1/0 as the tables say.
struct TDatosLineaVenta {
  virtual ~TDatosLineaVenta() = default;

  std::string Concepto;
  double Cantidad = 0;
  double Precio = 0;
  double Base = 0;  // net amount of the line
  std::string Comentario;
  double ImporteTotal = 0;
  double Dto = 0;         // discount percentage
  double ImpDto = 0;      // discount per unit
  double ImporteDto = 0;  // discount of the line (CUANTIADTO)
  TDateTime Hora = 0;
  double Iva = 0;  // VAT percentage
  double ImporteIva = 0;  // CUANTIAIVA
  double Recargo = 0;     // equivalence-surcharge percentage
  double ImporteRecargo = 0;  // the point-of-sale tables' RECARGO
  bool EnOferta = false;    // ENOFERTA: sold under an offer
  bool Invitacion = false;  // on the house
  std::int32_t BultosLin = 0;  // packages (the warehouse line's)
  std::int32_t NumLin = -1;  // position in the document's list (NUM_LIN_ART)
  double Cajas = 0;
  double PorComision = 0;
  double Comision = 0;
  TAparte<TDatosTPVLinea> TPV;
};

// A line's article with the classification objects it holds; the lines of a
// page that name the same article as read share one (TMaestroCompartido), and a
// line that changes it gets a copy of its own as a page's line copies the page's
// article (CopiarDeFila: its font, read error and flags too).
class TArticuloLinea {
 public:
  TArticuloLinea() { FObjetos.Adjuntar(FArticulo); }
  TArticuloLinea(const TArticuloLinea&) = delete;
  TArticuloLinea& operator=(const TArticuloLinea&) = delete;

  TArticulo& Articulo() { return FArticulo; }
  const TArticulo& Articulo() const { return FArticulo; }
  void CopiarCompartido(const TArticuloLinea& origen) { FArticulo.CopiarDeFila(origen.FArticulo); }

 private:
  TObjetosArticulo FObjetos;  // before the article: freed after it
  TArticulo FArticulo;
};

// The point-of-sale table a line is stored in, chosen by its owner: a closed
// ticket, a point-of-sale invoice, a ticket's unnumbered lines, a parked and a
// reserved ticket.
enum class TTablaTPV : std::uint8_t { Venta, Factura, Temporal, Aparcado, Reservado };

class TLineaVenta : public TPortadorDatos {
 public:
  TLineaVenta();
  ~TLineaVenta() override;
  TLineaVenta(const TLineaVenta&) = delete;
  TLineaVenta& operator=(const TLineaVenta&) = delete;

  // The line's own row in the five point-of-sale tables (variants of TTablaTPV).
  static const TRegistro<TLineaVenta>& Declaracion();

  TDatosLineaVenta& Datos() { return *FDatos; }
  const TDatosLineaVenta& Datos() const { return *FDatos; }

  // Makes this newly built line a copy of `origen`: the article (into this line's
  // own classification objects), a deep copy of the set menu, a new kit of the
  // source's class, the seller, the record but the rebate and the offer mark, the
  // owner and the cancelled line (the same objects), and a new offer of the source
  // offer's kind with its number and promotion code.
  void Copiar(const TLineaVenta& origen);

  // Recomputes IVA, RECARGO, BASE, IMPORTEDTO, IMPORTEIVA, IMPORTERECARGO and
  // IMPORTETOTAL from the quantity, price and discount per unit, the article
  // (stock-formula factor of the selected breakdown, units per box) and, for a
  // line of a point-of-sale document, its customer and cash register. Nothing
  // changes for a line without an article code; a line of no point-of-sale
  // document gets no VAT or surcharge amounts and keeps its IMPORTETOTAL.
  virtual void CalcularImportes();
  // Opens on `query` the distinct non-empty comments of the stored ticket lines,
  // of the article's family when it has one; returns the record count.
  virtual int ConsultarComentarios(TIBQuery& query);
  // Writes RapelGenerado and RapelCodigo into the LINEAVENTA row of the line's
  // ticket reference and NUM_LIN; returns the rows updated.
  int GuardarRapel(TIBSQL& sql);
  // Appends the extra of the current row to `articulo`'s extras: a comment
  // (ARTICULO_ NULL), an article that reads itself from the row (what fails
  // there goes to the warning list and the extra stays as filled), or nothing
  // when ARTICULO_ and CONCEPTO are both NULL. Returns 1; a missing column raises.
  virtual int LeerExtra(TIBCustomStatement& fila, TArticulo& articulo);

  // Stores the line in `tabla`: its own row, the property values of its selected
  // breakdown (inserting a new breakdown first), its set-menu dishes and the
  // extras of its article, each row numbered by the owner's running counter, and
  // the customer vouchers of a voucher sold on a new closed ticket or invoice.
  // Returns the rows of the line's own row. Raises std::logic_error before
  // writing anything without a point-of-sale owner or for a table outside
  // TTablaTPV.
  virtual int Insertar(TIBSQL& sql, TTablaTPV tabla);
  // The dish rows of the set menu and the extras rows of `articulo` (the line's
  // article or a dish) with NUM_LIN_REF `numLinRef` and GRUPO `grupo`; each
  // returns the rows of its last row (1), 0 when it wrote none.
  int InsertarPartesMenu(TIBSQL& sql, TTablaTPV tabla);
  int InsertarExtras(TIBSQL& sql, TTablaTPV tabla, const TArticulo& articulo, std::int32_t numLinRef,
                     const std::string& grupo);
  // Records one customer voucher of the line's voucher for the owner's customer;
  // returns what the voucher's insert returns.
  int GuardarBonoCliente(TIBSQL& sql);

  // Writes the line's rows of a parked ticket's kitchen order for monitor
  // `monitor` and send `envio` (linea_comanda.cpp); returns the rows of the line's
  // own row, or of the last dish row of a set menu. Raises std::logic_error
  // before writing anything when the owner is not a parked ticket.
  virtual int GuardarLineaComanda(TIBSQL& sql, const std::string& monitor, std::int32_t envio);
  int GuardarLineaComandaMenu(TIBSQL& sql, const std::string& monitor, std::int32_t envio);
  // The extras of `articulo` (the line's article or a dish) with kitchen line
  // number `numLinComanda`, group `grupo` and menu line `numLinMenu` (-1: none);
  // each row carries `idLin`, the identifier of the row it belongs to, or the
  // generator's current value without one. Returns the rows of the last insert.
  int GuardarExtrasComanda(TIBSQL& sql, const std::string& monitor, std::int32_t envio, const TArticulo& articulo,
                           std::int32_t numLinComanda, const std::string& grupo, std::int32_t numLinMenu,
                           std::optional<std::int64_t> idLin = std::nullopt);

  // ComandaImpresa, and the units sent to the kitchen: the quantity when printed,
  // else 0.
  void SetComandaImpresa(bool impresa);
  // Comision := Base x PorComision / 100; stored and returned.
  double GetComision();

  // The article: the const one may be shared with the page's other lines;
  // asking for it to change it gives the line its own copy first.
  TArticulo& GetArticulo() { return FArticulo.Cambiar().Articulo(); }
  const TArticulo& GetArticulo() const { return FArticulo.Leer().Articulo(); }
  // The line's article as the page's lines that name it share it from now on:
  // `articulo`, or (Publicar) the line's own as it stands.
  void CompartirArticulo(std::shared_ptr<const TArticuloLinea> articulo) { FArticulo.Compartir(std::move(articulo)); }
  std::shared_ptr<const TArticuloLinea> PublicarArticulo() { return FArticulo.Publicar(); }
  // The article is shared (not the line's own copy).
  bool ArticuloCompartido() const { return FArticulo.Compartido(); }
  // The seller, built when first asked for; its code alone is read and set
  // without building it (a line read for an answer names its seller only).
  TVendedor& GetVendedor() { return FVendedor.Get(); }
  const TVendedor& GetVendedor() const { return FVendedor.Get(); }
  std::string& CodigoVendedor() { return FVendedor.GetCodigo(); }
  const std::string& CodigoVendedor() const { return FVendedor.GetCodigo(); }
  // The document the line belongs to (not owned; every TDocumento is one); null
  // when none.
  TDocumentoLinea* GetDocumento() const { return FDocumento; }
  void SetDocumento(TDocumentoLinea* documento) { FDocumento = documento; }
  // The line this one cancels (not owned); null when none.
  TLineaVenta* GetLineaAnulada() const { return FLineaAnulada; }
  void SetLineaAnulada(TLineaVenta* linea) { FLineaAnulada = linea; }
  // The offer (an offer of pricing/), null when none.
  TOfertaLinea* GetOferta() const { return FOferta.get(); }
  void SetOferta(std::unique_ptr<TOfertaLinea> oferta);
  // The set menu, null when none; setting one sets EsMenu.
  TMenuTPV* GetMenu() const { return FMenu.get(); }
  void SetMenu(std::unique_ptr<TMenuTPV> menu);
  // The kit (TCombinado, TPack or TBono), null when none.
  TKit* GetKit() const { return FKit.get(); }
  void SetKit(std::unique_ptr<TKit> kit);

 protected:
  // For a derived line whose record derives TDatosLineaVenta.
  explicit TLineaVenta(std::unique_ptr<TDatosLineaVenta> datos);

 private:
  // The owner's point-of-sale side; std::logic_error naming `operacion` when the
  // line has none.
  TPuntoVentaLinea& PuntoVenta(const char* operacion) const;
  // The parked copy of the owner; std::logic_error naming `operacion` when the
  // owner is not a parked ticket.
  TClaveAparcado Aparcado(const char* operacion) const;
  // The dish rows for the monitor; `idLin` takes the identifier of the last row.
  int GuardarPlatosComanda(TIBSQL& sql, const std::string& monitor, std::int32_t envio,
                           std::optional<std::int64_t>& idLin);
  // The kitchen property values of `desglose` for the owner's last row, replacing
  // those of the same property (`sustituir`) or added.
  void InsertarValoresComanda(TIBSQL& sql, const TDesglose& desglose, bool sustituir);
  // The property-value rows of `desglose` for the row numbered `numLin`.
  void InsertarValores(TIBSQL& sql, TTablaTPV tabla, const TDesglose& desglose, std::int32_t numLin,
                       const std::string& articulo);

  std::unique_ptr<TDatosLineaVenta> FDatos;
  TMaestroCompartido<TArticuloLinea> FArticulo;
  static std::string& CodigoDe(TVendedor& vendedor) { return vendedor.DatosUsuario().Vendedor; }
  TReferencia<TVendedor, &TLineaVenta::CodigoDe> FVendedor;
  std::unique_ptr<TMenuTPV> FMenu;
  std::unique_ptr<TKit> FKit;
  std::unique_ptr<TOfertaLinea> FOferta;
  TDocumentoLinea* FDocumento = nullptr;
  TLineaVenta* FLineaAnulada = nullptr;
};
