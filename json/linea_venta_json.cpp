/*
 * Maps the lines of sales documents to and from the clients' JSON. Writing runs a key table over
 * the line's declaration, while ClavesAbiertas supplies the keys no column holds. Reading goes
 * through JSONToLineaVenta, which loads the article first, then fills the columns, and then
 * resolves breakdown, fee, quote reference, long text and offer. Look-ups run on `query`; new
 * breakdowns and warehouse rows are committed at once in the transaction of `registro`. With a
 * save's memo the lines share article objects, so code that only reads an article goes through a
 * const line.
 */
#include "json/linea_venta_json.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/propiedad.h"
#include "business/catalogue/stock.h"
#include "business/core/avisos.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/documento_almacen.h"
#include "business/documents/serie.h"
#include "business/lines/filas_linea_almacen.h"
#include "business/lines/linea_almacen.h"
#include "business/lines/oferta_linea.h"
#include "business/pricing/oferta.h"
#include "business/pricing/ofertas.h"
#include "business/pricing/tasa.h"
#include "business/production/desglose_linea.h"
#include "json/claves_json.h"
#include "json/desgloses_json.h"
#include "json/json_valores.h"
#include "json/registro_json.h"
#include "platform/db/ambito_transaccion.h"
#include "platform/db/ib_error.h"
#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

using Json = nlohmann::ordered_json;
using claves_json::Decimal;
using claves_json::Requerida;

namespace {

constexpr std::size_t kLargoTexto = 99;
constexpr std::int32_t kTipoDesdePresupuesto = 80;

std::string Unidos(const std::vector<std::string>& lineas) {
  std::string texto;
  // The separator goes before each line but the first, so no lines and one empty line both give an
  // empty text.
  for (std::size_t i = 0; i < lineas.size(); ++i) texto += (i ? "\n" : "") + lineas[i];
  return texto;
}

// An insert that another call made meanwhile counts as made.
void InsertarSalvoDuplicado(const std::function<void()>& insertar, const char* restriccion) {
  try {
    insertar();
  } catch (const EIBError& e) {
    // The duplicate has to be on the constraint named by the caller; other database errors go on
    // up.
    if (!EsClaveDuplicada(e, restriccion)) throw;
  }
}

// The breakdown's stock row in the document's warehouse, with the article's row
// there when it has none, each committed at once in `registro`'s transaction.
void RegistrarEnAlmacen(TDesglose& desglose, const TAlmacen& almacenDocumento, TIBQuery& query, TIBSQL& registro) {
  TIBTransaction& transaccion = *registro.Transaction();
  // An article and a warehouse that carry just their codes are used for the row, so the zeros set
  // below never touch the line's article or the document's warehouse.
  TArticulo soloCodigo;
  soloCodigo.Datos().Articulo = desglose.CodigoArticulo();
  TAlmacen almacen;
  almacen.Datos().Almacen = almacenDocumento.Datos().Almacen;
  almacen.SetArticulo(&soloCodigo);
  {
    // The block closes this scope before the second one opens on the same transaction. The
    // article's row is committed first, and stays even if the breakdown's insert then fails.
    TAmbitoTransaccion t(transaccion);
    if (almacen.ConsultarArtAlmacen(query) == 0) {
      almacen.Datos().Stock = almacen.Datos().ExMin = almacen.Datos().ExMax = 0;
      almacen.Datos().Sincronizado = true;
      InsertarSalvoDuplicado([&] { almacen.InsertarArtAlmacen(registro); }, "PK_ARTALMACEN");
    }
    t.Confirmar();
  }
  TAmbitoTransaccion t(transaccion);
  TStock stock;
  stock.GetAlmacen().Datos().Almacen = almacen.Datos().Almacen;
  stock.Datos().DesgFechaAlta = RelojActual().Now();
  stock.SetDesglose(&desglose);
  InsertarSalvoDuplicado([&] { stock.Insertar(registro); }, "PK_DESG_ALMACEN");
  t.Confirmar();
}

// A delivery note's refusal of a breakdown its warehouse lacks (`texto` its
// values as sent).
[[noreturn]] void NoEnAlmacen(const std::string& texto, const TArticulo& articulo, TDocumentoAlmacen& documento) {
  throw std::runtime_error("El desglose " + texto + " del artículo " + articulo.Datos().Articulo +
                           " no está dado de alta en el almacén " + documento.GetAlmacen().Datos().Almacen +
                           ".  No se puede guardar el documento.");
}

// The stock row of `desglose` in the document's warehouse: a delivery note
// refuses a breakdown without one; an order or quote registers it.
void ExigirEnAlmacen(TDesglose& desglose, TDocumentoAlmacen& documento, const std::string& texto, TIBQuery& query,
                     TIBSQL& registro) {
  // The breakdown must have its article set, because the refusal on the next line takes the
  // article's code from it.
  if (desglose.ExisteEnAlmacen(query, documento.GetAlmacen())) return;
  if (documento.Datos().EsAlbaran) NoEnAlmacen(texto, *desglose.GetArticulo(), documento);
  RegistrarEnAlmacen(desglose, documento.GetAlmacen(), query, registro);
}

// A combination of fixed values the article does not store, for an order or a
// quote: stored in `registro`'s transaction under the next free number (never
// 0), or under the number another save stored the same values with meanwhile,
// and committed at once, as its warehouse row is.
TDesglose& RegistrarCombinacion(std::unique_ptr<TDesglose> desglose, TArticulo& articulo, TIBQuery& query,
                                TIBSQL& registro) {
  // Has to come before the move below, after which `desglose` is empty.
  desglose->Datos().Desglose = desglose->NuevoCodigoDesglose(query);
  TConjuntoDesgloses& conjunto = articulo.GetDesgloses();
  // The set now owns the breakdown; `nuevo` refers to the object inside it, and is what the caller
  // goes on to register in the warehouse.
  TDesglose& nuevo = conjunto.Agregar(std::move(desglose));
  // The insert below receives the article and not the breakdown, so the new one must already be
  // the selected one.
  conjunto.Seleccionar(nuevo.Datos().Desglose);
  TAmbitoTransaccion t(*registro.Transaction());
  InsertarDesgloseSeleccionado(registro, articulo, true);
  t.Confirmar();
  return nuevo;
}

// Ends in one of four ways: nothing selected, the number sent selected, a stored breakdown found
// by its values, or a new combination registered. For example, -1 selects nothing, and neither
// does 0 with an empty "valores"; 7 with an empty "valores" selects 7; 0 with fixed values goes to
// the search by values.
void LeerDesglose(const Json& objeto, TLineaAlmacen& linea, TDocumentoAlmacen& documento, TIBQuery& query,
                  TIBSQL& registro) {
  const std::int32_t codigo = claves_json::EnteroDe(objeto, "desglose_");
  // Checked before "valores" is looked for, so -1 may come without that key, while another number
  // without an array there is refused.
  if (codigo == -1) return;
  const auto valores = objeto.find("valores");
  if (valores == objeto.end() || !valores->is_array()) throw EClaveJSON("Falta la clave valores en el JSON");
  if (codigo == 0 && valores->empty()) return;
  // The selection is the line's: its own copy of the article.
  TArticulo& articulo = linea.GetArticulo();

  auto desglose = std::make_unique<TDesglose>();
  desglose->Datos().Desglose = codigo;
  desglose->SetArticulo(&articulo);
  bool libres = false;
  std::string texto;
  std::vector<std::unique_ptr<TValorPropiedad>> leidos;
  for (const Json& v : *valores) {
    auto valor = std::make_unique<TValorPropiedad>();
    TPropiedad& propiedad = valor->CrearPropiedad();
    propiedad.Datos().Propiedad = Requerida(v, "propiedad_");
    // The client sends one text for each value, and it serves as both value and description.
    valor->Datos().Valor = valor->Datos().Descripcion = Requerida(v, "valor");
    // Gathers the values for the refusal message in the order sent, before the sort below: "Rojo"
    // and "XL" give "Rojo|XL".
    texto += (texto.empty() ? "" : "|") + valor->Datos().Valor;
    try {
      if (propiedad.Consultar(query) > 0) libres = propiedad.Datos().ValoresVariables;
    } catch (const std::exception& e) {
      Avisar(TNivelLog::Excepcion, "Error consultando propiedad " + propiedad.Datos().Propiedad + ": " + e.what());
    }
    leidos.push_back(std::move(valor));
  }
  TConjuntoDesgloses& conjunto = articulo.GetDesgloses();
  // Fixed values name their breakdown whatever number comes with them: the
  // stored one with those values (ordered by property, as a stored one's
  // are), else a new one. Free values and a number without values keep the
  // number sent.
  const bool porValores = !libres && !leidos.empty();
  // Stable, so two values of the same property keep the order in which they were sent. Property
  // codes are compared without their surrounding blanks.
  if (porValores)
    std::stable_sort(leidos.begin(), leidos.end(), [](const auto& a, const auto& b) {
      return Trim(a->GetPropiedad()->Datos().Propiedad) < Trim(b->GetPropiedad()->Datos().Propiedad);
    });
  for (auto& valor : leidos) desglose->AgregarValor(std::move(valor));
  if (!porValores) {
    // Free values pass without a warehouse check; a number sent without values is checked. This
    // comes before the move on the next line, which empties the pointer.
    if (!libres) ExigirEnAlmacen(*desglose, documento, texto, query, registro);
    // A number the article already has is selected as stored, and the breakdown built here is
    // dropped. An unknown number joins the line's article with the values sent, since only a
    // breakdown in the set can be selected.
    if (conjunto.BuscarPorCodigo(codigo) < 0) conjunto.Agregar(std::move(desglose));
    conjunto.Seleccionar(codigo);
    return;
  }
  // A negative index means no match. The number stored wins over the one sent: if the values match
  // breakdown 12, then 12 is selected even when the client sent 0.
  if (const int i = conjunto.BuscarDesglose(desglose.get()); i >= 0) {
    TDesglose& guardado = conjunto.GetItem(i);
    ExigirEnAlmacen(guardado, documento, texto, query, registro);
    conjunto.Seleccionar(guardado.Datos().Desglose);
    return;
  }
  // No warehouse holds a combination that is not stored.
  if (documento.Datos().EsAlbaran) NoEnAlmacen(texto, articulo, documento);
  // The new combination has its own row by now, and this adds its warehouse row. Delivery notes
  // were refused just above, so here the call can only find the row or register it.
  ExigirEnAlmacen(RegistrarCombinacion(std::move(desglose), articulo, query, registro), documento, texto, query,
                  registro);
}

// The fee of a series that applies fees, when the article has one.
void LeerTasa(TLineaAlmacen& linea, TDocumentoAlmacen& documento, TIBQuery& query, double porIva, double porRec,
              TLecturasGuardado* articulos) {
  // The document's own memo reads the series when there is one. Otherwise the flag in `articulos`
  // limits the reading to the first line of the save, and with neither memo each line reads the
  // series again.
  if (TLecturasGuardado* lecturas = documento.Lecturas())
    lecturas->Serie(documento.GetSerie(), query);
  else if (articulos == nullptr || !articulos->serieLeida)
    documento.GetSerie().Consultar(query);
  if (articulos != nullptr) articulos->serieLeida = true;
  // Reading through a const line keeps a shared article shared; the plain GetArticulo would give
  // the line its own copy just to look at the fee.
  const TTasa* tasa = std::as_const(linea).GetArticulo().GetTasa();
  if (!documento.GetSerie().Datos().Tasas || tasa == nullptr) return;
  TDatosLineaAlmacen& d = linea.Datos();
  // The fee takes the line's own VAT and surcharge rates, which the caller passes in, and not
  // rates of its own.
  d.Comercial.Poner(&TDatosComercialesLinea::IvaTasas, porIva);
  d.Comercial.Poner(&TDatosComercialesLinea::RecargoTasas, porRec);
  linea.SetTasa(tasa->CopiaParaLinea());
  d.Comercial.Poner(&TDatosComercialesLinea::DescripcionTasa, tasa->Datos().NombreTasa);
  d.Comercial.Poner(&TDatosComercialesLinea::PorcentajeTasa, tasa->Datos().PorcentajeTasa);
  d.Comercial.Poner(&TDatosComercialesLinea::ImporteTasa, tasa->Datos().ImporteTasa);
}

// "tipo_" 80 with the three keys: the quote line the line comes from.
void LeerReferenciaPresupuesto(const Json& json, TLineaAlmacen& linea) {
  const std::optional<std::string> serie = TextoClaveJSON(json, "serie_ref");
  const std::optional<std::string> numero = TextoClaveJSON(json, "documento_ref");
  const std::optional<std::string> numLin = TextoClaveJSON(json, "num_lin_ref");
  // A partial reference leaves the line unlinked without an error. A key sent as null still counts
  // as present, since TextoClaveJSON gives an empty text for it.
  if (!serie || !numero || !numLin) return;
  auto origen = std::make_unique<TLineaAlmacen>();
  origen->CrearDocumento(TLado::Venta, TDocumentoAlmacenLinea::kTipoPresupuesto, claves_json::EnteroDe(json, "serie_ref"),
                         claves_json::EnteroDe(json, "documento_ref"));
  origen->Datos().NumLin = claves_json::EnteroDe(json, "num_lin_ref");
  // Both quantities of the quote line copy this line's quantity, which must therefore have been
  // read already.
  origen->Datos().Cantidad = origen->Datos().CantPedida = linea.Datos().Cantidad;
  // The references of the line own the quote line, and the link points at the object held there.
  linea.SetLineaEnlazada(&linea.Referencias().Agregar(std::move(origen)));
}

[[noreturn]] void NoExiste(const std::string& codigo) {
  throw std::runtime_error("El artículo " + codigo + " no existe en la BBDD. No se puede guardar el documento");
}

void ConsultarExistente(TArticulo& articulo, const std::string& codigo, TIBQuery& query) {
  // The code is set first because it is the key the look-up goes by; a count of 0 means there is
  // no such article.
  articulo.Datos().Articulo = codigo;
  if (articulo.ConsultarCompleto(query, true) == 0) NoExiste(codigo);
}

}  // namespace

void ExigirSinFormulaStock(const TArticulo& articulo) {
  // A formula made up of blanks counts as none.
  if (!Trim(articulo.Datos().FormulaStock).empty())
    throw std::runtime_error("El artículo " + articulo.Datos().Articulo +
                             " pertenece a una subfamilia con fórmula de stock. Las fórmulas de stock no están "
                             "soportadas para Tavenor.");
}

void ConsultarArticuloLinea(TArticulo& articulo, const std::string& codigo, TIBQuery& query) {
  // The article has to be loaded first: the formula checked next is part of what this reads.
  ConsultarExistente(articulo, codigo, query);
  ExigirSinFormulaStock(articulo);
}

const std::vector<std::string_view>& ClavesLineaVenta() {
  // A key added here needs either a column in the line's declaration or a branch in
  // ClavesAbiertas, which otherwise raises std::logic_error when a line is written without
  // `propias`.
  static const std::vector<std::string_view> claves = {
      "num_linea_", "articulo_", "concepto",      "cantidad", "precio",         "iva_",
      "por_iva",    "imp_iva",   "por_rec",       "imp_rec",  "por_dto",        "imp_dto",
      "imp_tasas",  "tasa_ud",   "base",          "total",    "observaciones",  "magnitud_cajas",
      "articulo_factorventa",    "texto_ampliado", "bultos",  "oferta_",        "tarifa_",
      "desglose_seleccionado"};
  return claves;
}

namespace {

// The line's keys no column holds, `propias` writing the table's others.
TFormatoJSON::TEscribirEnSitio ClavesAbiertas(const TLineaAlmacen& linea,
                                              const TFormatoJSON::TEscribirEnSitio& propias) {
  // Both arguments are captured by reference, so the function returned must not outlive the line
  // or `propias`. The two writers below use it up within their own call.
  return [&linea, &propias](std::string_view clave, Json& j) {
    const TArticulo& articulo = linea.GetArticulo();
    if (clave == "tasa_ud") {
      j["tasa_ud"] = TextoDecimal(articulo.Datos().ImpTasa);
    } else if (clave == "magnitud_cajas") {
      const TMagnitud* magnitud = articulo.GetMagnitud();
      j["magnitud_cajas"] = claves_json::SN(magnitud != nullptr && magnitud->Datos().PorCajas);
    } else if (clave == "articulo_factorventa") {
      j["articulo_factorventa"] = TextoDecimal(articulo.Datos().Factor);
    } else if (clave == "texto_ampliado") {
      j["texto_ampliado"] = Unidos(linea.TextoAmpliado());
    } else if (clave == "oferta_") {
      if (linea.GetOferta() != nullptr) j["oferta_"] = std::to_string(linea.GetOferta()->NumeroOferta());
    } else if (clave == "desglose_seleccionado") {
      if (const TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado())
        j["desglose_seleccionado"] = DesgloseToJSON(*desglose);
    } else if (propias) {
      // Gets only the keys no branch above has taken, so a caller cannot replace the value of
      // "tasa_ud" or the others.
      propias(clave, j);
    } else {
      throw std::logic_error("clave de línea sin valor: " + std::string(clave));
    }
  };
}

}  // namespace

Json LineaVentaToJSON(const TFormatoJSON& formato, const TLineaAlmacen& linea,
                      const TFormatoJSON::TEscribirEnSitio& propias, TFormaJSON forma) {
  return formato.DeObjeto(linea, ClavesAbiertas(linea, propias), forma);
}

void EscribirLineaVenta(const TFormatoJSON& formato, const TLineaAlmacen& linea, JsonObjectWriter& objeto,
                        const TFormatoJSON::TEscribirEnSitio& propias) {
  // Kept in a variable so that it is still alive while Escribir runs.
  const TFormatoJSON::TEscribirEnSitio abiertas = ClavesAbiertas(linea, propias);
  formato.Escribir(linea, objeto, TFormatoJSON::EnTexto(abiertas));
}

Json LineaVentaToJSON(const TLineaAlmacen& linea) {
  // Built on the first call and reused, since the table depends on the keys and not on the line.
  static const TFormatoJSON formato = TFormatoJSON::De(TLineaAlmacen::Declaracion(), ClavesLineaVenta());
  return LineaVentaToJSON(formato, linea);
}

std::string CodigoArticuloDe(const Json& json) {
  std::string codigo = Requerida(json, "articulo_");
  if (codigo.empty()) throw std::runtime_error("El artículo es NULL. No se puede guardar el documento");
  return codigo;
}

void ArticuloDeCodigo(const std::string& codigo, TLineaVenta& linea, TIBQuery& query,
                      TLecturasGuardado* articulos) {
  // Without the memo the line loads an article of its own. With it, an empty pointer from
  // ArticuloCompartido means an unknown code, refused with the same text as in the other case.
  if (articulos == nullptr) {
    ConsultarExistente(linea.GetArticulo(), codigo, query);
  } else if (std::shared_ptr<const TArticuloLinea> articulo = articulos->ArticuloCompartido(codigo, query)) {
    linea.CompartirArticulo(std::move(articulo));
  } else {
    NoExiste(codigo);
  }
}

std::string ArticuloDeLinea(const Json& json, TLineaVenta& linea, TIBQuery& query, TLecturasGuardado* articulos) {
  std::string codigo = CodigoArticuloDe(json);
  ArticuloDeCodigo(codigo, linea, query, articulos);
  return codigo;
}

namespace {

// The declared keys a line brings, in the order they are checked; the texts of
// the converters are the clients' refusals.
const TFormatoJSON& EntradaLinea() {
  static const TFormatoJSON f = [] {
    const std::vector<std::string_view> requeridas = {
        "concepto", "cantidad", "precio",    "iva_",      "por_iva", "por_rec", "imp_iva",      "por_dto",
        "imp_dto",  "imp_rec",  "imp_tasas", "base",      "total",   "observaciones", "tipo_"};
    std::vector<std::string_view> claves = requeridas;
    // These two may be missing, while the keys above are required. "tipo_" is one of those, and
    // JSONToLineaVenta reads it again to see whether the line comes from a quote.
    claves.insert(claves.end(), {"bultos", "tarifa_"});
    TFormatoJSON e = TFormatoJSON::De(TLineaAlmacen::Declaracion(), claves);
    // Replaces the plain reading of "iva_": a text such as "10.7" is stored as 10.
    e.Lectura(TLecturaJSON::Texto).Requeridas(requeridas).Convertir("iva_", [](const std::string& t) -> TValorCampo {
      return claves_json::EnteroCortado(t);
    });
    return e;
  }();
  return f;
}

}  // namespace

// The steps depend on their order. Pack, commission and breakdown need the article; the fee copies
// the VAT and surcharge rates and the quote reference copies the quantity, so both follow the
// columns; the article is handed back for sharing at the end, once the breakdown and the factor
// have made their changes to it.
void JSONToLineaVenta(const Json& json, TLineaAlmacen& linea, TDocumentoAlmacen& documento, TIBQuery& query,
                      TIBSQL& registro, TLecturasGuardado* articulos) {
  TDatosLineaAlmacen& d = linea.Datos();
  const std::string codigo = ArticuloDeLinea(json, linea, query, articulos);
  // std::as_const picks the reading GetArticulo, which does not make the line take its own copy of
  // a shared article.
  ExigirSinFormulaStock(std::as_const(linea).GetArticulo());
  // The line carries its article's pack, as a loaded one does.
  if (articulos != nullptr)
    articulos->LeerPack(linea, query);
  else
    LeerPackLinea(linea, query);
  d.PorComision = articulos != nullptr ? articulos->Comision(linea, documento, query) : linea.GetComisionVendedor(query);

  EntradaLinea().AObjeto(json, linea);
  // Longer texts are shortened and not refused: a concept of 120 characters keeps its first 99.
  d.Concepto = LeftStr(d.Concepto, kLargoTexto);
  d.Comentario = LeftStr(d.Comentario, kLargoTexto);

  // A missing key, or one that is not an object, such as null, is passed over without an error.
  if (const auto desglose = json.find("desglose_seleccionado"); desglose != json.end() && desglose->is_object())
    LeerDesglose(*desglose, linea, documento, query, registro);
  // Uses d.Iva and d.Recargo as the client sent them, so it cannot run before the columns are
  // read.
  LeerTasa(linea, documento, query, d.Iva, d.Recargo, articulos);

  if (claves_json::EnteroDe(json, "tipo_") == kTipoDesdePresupuesto) LeerReferenciaPresupuesto(json, linea);
  // When the key is present its text replaces the lines whole; when it is missing they stay as
  // they are.
  if (const std::optional<std::string> texto = TextoClaveJSON(json, "texto_ampliado")) {
    linea.TextoAmpliado().clear();
    std::size_t desde = 0;
    // With "a\nb", the first pass finds the break at 1, takes one character from 0 and moves on to
    // 2; "b" is taken after the loop. An empty text therefore gives one empty line, and a text
    // ending in a break gives an empty last line.
    for (std::size_t fin; (fin = texto->find('\n', desde)) != std::string::npos; desde = fin + 1)
      linea.TextoAmpliado().push_back(texto->substr(desde, fin - desde));
    linea.TextoAmpliado().push_back(texto->substr(desde));
  }
  // The factor is changed through the plain GetArticulo, so a line with a shared article changes
  // its own copy and the other lines keep theirs.
  if (TextoClaveJSON(json, "articulo_factorventa"))
    linea.GetArticulo().Datos().Factor = claves_json::DecimalDe(json, "articulo_factorventa");
  if (TextoClaveJSON(json, "oferta_")) {
    const std::int32_t numero = claves_json::EnteroDe(json, "oferta_");
    // Zero and negative numbers are passed over, and no offer is looked up for them.
    if (numero > 0) {
      // Any kind asks the stored kind of a number; an unknown kind gives no offer.
      const std::unique_ptr<TOferta> consulta = CrearOferta(1);
      consulta->DatosOferta().Oferta = numero;
      // Two steps: the stored kind is found from the number alone, and then the offer is loaded as
      // that kind.
      linea.SetOferta(CargarOfertaLinea(consulta->ConsultarTipo(query), numero, query));
    }
  }
  // What the line's columns set in its article, shared with the lines that set the same.
  if (articulos != nullptr) articulos->CompartirVariante(linea, codigo, true);
}
