// Article and document files for the client: what an article's folder or a
// document's attachments hold, one of those files as Base64, and a file the
// client attaches to a sales document or a repair order. Files on disk are found
// only below the article root or the folders of the [Rutas ERP] lines
// (documentos_articulo.h); pictures are answered as GetImagenJSON answers them.
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "business/config/config_almacen.h"
#include "business/core/consulta.h"
#include "business/core/ficheros.h"
#include "json/claves_json.h"
#include "json/json_valores.h"
#include "methods/documentos_articulo.h"
#include "methods/envio_ficheros.h"
#include "methods/filtro_datos.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime_text.h"
#include "service/session_data.h"

namespace {

constexpr std::int32_t kTipoOrdenReparacion = 24;

// The keys both reads take from "JSONDatos"; an absent key is empty or 0.
struct TClaveFicheros {
  explicit TClaveFicheros(const TFiltroDatos& d)
      : articulo(d.Opcional("FIELD_ARTICULO").value_or("")),
        tipo(d.EnteroOpcional("FIELD_TIPO", 0)),
        serie(d.EnteroOpcional("FIELD_SERIE", 0)),
        numero(d.EnteroOpcional("FIELD_DOCUMENTO", 0)) {}
  bool Documento() const { return tipo > 0 && serie > 0 && numero > 0; }
  std::string articulo;
  std::int32_t tipo, serie, numero;
};

// "FIELD_FECHA", a date; absent, the moment of the call (read in the body, on
// the call's clock).
std::optional<TDateTime> FechaPeticion(const TFiltroDatos& d) {
  const std::optional<std::string> texto = d.Opcional("FIELD_FECHA");
  if (!texto) return std::nullopt;
  return StrToDate(*texto);
}

struct TPeticionFichero : TClaveFicheros {
  explicit TPeticionFichero(const TFiltroDatos& d)
      : TClaveFicheros(d), fichero(d.Opcional("FIELD_FICHERO").value_or("")), fecha(FechaPeticion(d)) {}
  std::string fichero;
  std::optional<TDateTime> fecha;
};

constexpr const char* kClaveFichero = "FIELD_FICHERO";

struct TFicheroNuevo {
  explicit TFicheroNuevo(const TFiltroDatos& d)
      : tipo(d.EnteroOpcional("FIELD_TIPO", 0)),
        serie(d.EnteroOpcional("FIELD_SERIE", 0)),
        numero(d.EnteroOpcional("FIELD_DOCUMENTO", 0)),
        decodificado(d.Decodificado(kClaveFichero)),
        fichero(decodificado ? "" : d.Opcional(kClaveFichero).value_or("")),
        descripcion(d.Opcional("FIELD_DESCRIPCION").value_or("")),
        textoFecha(d.Opcional("FIELD_FECHA").value_or("")),
        fecha(FechaPeticion(d)) {}
  std::int32_t tipo, serie, numero;
  // The file's bytes as the body's reader decoded them (in the call's input,
  // which outlives the body); else its text, decoded by the save.
  const std::vector<std::uint8_t>* decodificado;
  std::string fichero, descripcion, textoFecha;
  std::optional<TDateTime> fecha;
};

const char* TablaFicheros(std::int32_t tipo) {
  return tipo == kTipoOrdenReparacion ? "FICHERO_ORDENREPARACION" : "FICHERO_SALIDAALMACEN";
}

// The word of a document kind in the lines; empty for a kind without files.
std::string PalabraDocumento(std::int32_t tipo) {
  switch (tipo) {
    case 8: return "presupuesto";
    case 9: return "pedido";
    case 10: return "albarán";
    case kTipoOrdenReparacion: return "orden de reparación";
    default: return {};
  }
}

std::string Numero(std::int32_t serie, std::int32_t numero) {
  return std::to_string(serie) + "/" + std::to_string(numero);
}

// Whether the document of kind `tipo` (one with files) is stored.
bool ExisteDocumento(TIBQuery& query, std::int32_t tipo, std::int32_t serie, std::int32_t numero) {
  TConsulta()
      .Linea(tipo == kTipoOrdenReparacion
                 ? "SELECT 1 FROM ORDEN_REPARACION WHERE TIPO_=:? AND SERIE_=:? AND NUMERO_=:?"
                 : "SELECT 1 FROM SALIDAALMACEN WHERE TIPO_=:? AND SERIE_=:? AND NUMEROSALIDA_=:?",
             {TValorSQL::Entero(tipo), TValorSQL::Entero(serie), TValorSQL::Entero(numero)})
      .Abrir(query);
  const bool existe = !query.IsEmpty();
  query.Close();
  return existe;
}

// The article's folder as the ERP names it.
std::string TextoCarpetaArticulo(const TLlamada& c, const std::string& articulo) {
  return c.Sesion().ConfigAlmacen->GetArtDocsPath() + "\\" + articulo;
}

// The last step of a get: `bytes` (given by `leer`, of `tamano` bytes, taken before
// reading) into "fichero" within the size limit. `del` names the owner in the
// lines; `enDisco` chooses the success line.
template <class Leer>
void EnviarFichero(const TLlamada& c, nlohmann::ordered_json& respuesta, const std::string& nombre,
                   const std::string& del, std::uint64_t tamano, Leer&& leer, bool enDisco) {
  if (tamano > TamanoMaximoEnvio(c.Datos())) {
    c.SetError("Fichero tamano superado");
    c.Log(TNivelLog::Error, "El fichero " + nombre + " del " + del + " supera el tamaño máximo de " +
                                std::to_string(MaxMBDoc(c.Datos())) + " MB. No exportado.");
    return;
  }
  if (tamano == 0) {
    c.SetError("Fichero vacío o erróneo");
    c.Log(TNivelLog::Error, "El fichero " + nombre + " del " + del + " está vacio o es erróneo. No exportado.");
    return;
  }
  respuesta["fichero"] = EncodeBase64(leer());
  c.Log(TNivelLog::Correcto, (enDisco ? "Documento " : "El fichero ") + nombre + " del " + del +
                                 " exportado correctamente.");
}

// A file found on disk: a picture as GetImagenJSON answers it, another sent unless
// the client's copy is later than its last write.
void EnviarDeDisco(const TLlamada& c, nlohmann::ordered_json& respuesta, const TRutasPermitidas& rutas,
                   const std::string& ruta, TOrigenRuta origen, const TFicheroAbierto& fichero,
                   const std::string& nombre, const std::string& del, TDateTime fecha) {
  if (EsRutaImagen(ruta)) return EnviarImagenJSON(c, rutas, ruta, origen, fecha, respuesta);
  if (fecha > ModificadoLocal(fichero)) {
    c.SetError("Fichero no modificado");
    c.Log(TNivelLog::Informacion, "El fichero " + nombre + " del " + del + " no ha sido modificado.");
    return;
  }
  EnviarFichero(c, respuesta, nombre, del, fichero.Tamano(), [&] { return fichero.Leer(); }, true);
}

void NoEncontrado(const TLlamada& c, const std::string& texto) {
  c.SetError(texto);
  c.Log(TNivelLog::Informacion, texto);
}

void ListarArticulo(TLlamada& c, TListaJSON& lista, const std::string& articulo) {
  if (articulo != "." && articulo != "..") {
    if (!RutaRelativaValida(articulo)) return RechazarRuta(c, articulo);
    const TRaizCarpetas raiz = CarpetasDocumentosArticulo(c);
    if (!raiz.Carpeta(articulo))
      c.Log(TNivelLog::Correcto, "La carpeta " + TextoCarpetaArticulo(c, articulo) + " no existe.");
    for (std::string& nombre : raiz.Ficheros(articulo)) lista.push_back({{"fichero", std::move(nombre)}});
  }
  c.Log(TNivelLog::Correcto,
        "Encontrados " + std::to_string(lista.size()) + " ficheros del artículo " + articulo);
}

void ListarDocumento(TLlamada& c, TListaJSON& lista, const TClaveFicheros& clave) {
  const std::string palabra = PalabraDocumento(clave.tipo);
  if (palabra.empty()) throw std::runtime_error("El tipo de documento no es correcto");
  TIBQuery& query = c.Consulta();
  if (ExisteDocumento(query, clave.tipo, clave.serie, clave.numero)) {
    TConjuntoFicherosDocumento ficheros([&] { return TClaveDocumento{clave.tipo, clave.serie, clave.numero}; },
                                        TablaFicheros(clave.tipo));
    ficheros.Cargar(query);
    for (int i = 0; i < ficheros.GetCount(); ++i) lista.push_back({{"fichero", ficheros.GetItem(i).GetPath()}});
  }
  c.Log(TNivelLog::Correcto, "Encontrados " + std::to_string(lista.size()) + " ficheros del " + palabra + " número " +
                                 Numero(clave.serie, clave.numero));
}

void GetListaFicherosJSON(TLlamada& c, TListaJSON& lista, TDatos<TClaveFicheros> datos) {
  if (!datos.articulo.empty()) return ListarArticulo(c, lista, datos.articulo);
  if (datos.Documento()) ListarDocumento(c, lista, datos);
}

void FicheroArticulo(TLlamada& c, TObjetoJSON& respuesta, const TPeticionFichero& p, TDateTime fecha) {
  if (p.articulo == "." || p.articulo == "..") return NoEncontrado(c, "Artículo sin carpeta para ficheros.");
  if (!RutaRelativaValida(p.articulo)) return RechazarRuta(c, p.articulo);
  const TRaizCarpetas raiz = CarpetasDocumentosArticulo(c);
  const std::optional<std::filesystem::path> carpeta = raiz.Carpeta(p.articulo);
  const std::string textoCarpeta = TextoCarpetaArticulo(c, p.articulo);
  if (!carpeta) return NoEncontrado(c, "La carpeta " + textoCarpeta + " no existe.");
  // Only what the list shows: never the folder's hidden files (its index) nor
  // the thumbnails, by their name.
  if (!RutaRelativaValida(p.fichero) || !NombresVisibles(p.fichero)) return RechazarRuta(c, p.fichero);
  // Names inside the article folder are exact, as the list shows them.
  const TRutasPermitidas rutas(TMapaRutasWindows(), {*raiz.Raiz()});
  const std::string ruta = AnadirNombres(*carpeta, p.fichero).string();
  const TRutasPermitidas::TFicheroPermitido hallada = rutas.Abrir(ruta, TOrigenRuta::Cliente);
  if (hallada.estado == TRutaResuelta::TEstado::NoPermitida) return RechazarRuta(c, p.fichero);
  if (!hallada.fichero) return NoEncontrado(c, "El fichero " + textoCarpeta + "\\" + p.fichero + " no existe.");
  EnviarDeDisco(c, respuesta, rutas, ruta, TOrigenRuta::Cliente, *hallada.fichero, p.fichero, "artículo " + p.articulo,
                fecha);
}

void FicheroDocumento(TLlamada& c, TObjetoJSON& respuesta, const TPeticionFichero& p, TDateTime fecha) {
  const std::string palabra = PalabraDocumento(p.tipo);
  const std::string etiqueta = (palabra.empty() ? palabra : palabra + " ") + Numero(p.serie, p.numero);
  // Forward only: the stored file is measured before it is read, and read only
  // when it is sent.
  TIBSQL& query = c.Sentencia();
  TConsulta consulta("SELECT PATH, DESCRIPCION, DOCUMENTO, FECHA ");
  consulta.Linea(std::string("FROM ") + TablaFicheros(p.tipo) + " FIC ")
      .Linea("WHERE FIC.TIPO_=:? AND FIC.SERIE_=:? AND FIC.NUMERO_=:? AND ",
             {TValorSQL::Entero(p.tipo), TValorSQL::Entero(p.serie), TValorSQL::Entero(p.numero)})
      .TextoIgual("FIC.PATH", p.fichero);
  consulta.Ejecutar(query);
  const std::string noGuardado = "El fichero " + p.fichero + " no existe ni está guardado en la base de datos.";
  if (query.Eof()) {
    query.Close();
    return NoEncontrado(c, noGuardado);
  }
  // A client names only its document's attachments; the disk is looked at for a
  // row's PATH alone, and only below the roots.
  const TRutasPermitidas rutas = RutasERP(c.Datos());
  const TRutasPermitidas::TFicheroPermitido hallada = rutas.Abrir(p.fichero, TOrigenRuta::ERP);
  if (hallada.fichero) {
    query.Close();
    return EnviarDeDisco(c, respuesta, rutas, p.fichero, TOrigenRuta::ERP, *hallada.fichero, p.fichero, etiqueta, fecha);
  }
  const TField& documento = query.FieldByName("DOCUMENTO");
  if (documento.IsNull()) {
    query.Close();
    return NoEncontrado(c, noGuardado);
  }
  if (fecha > query.FieldByName("FECHA").AsDateTime()) {
    query.Close();
    c.SetError("Fichero no modificado");
    c.Log(TNivelLog::Informacion, "El fichero " + p.fichero + " del " + etiqueta + " no ha sido modificado.");
    return;
  }
  EnviarFichero(c, respuesta, p.fichero, etiqueta, documento.BytesLength(), [&] { return documento.BytesView(); },
                false);
  query.Close();
}

void GetFicheroJSON(TLlamada& c, TObjetoVoid& respuesta, TDatos<TPeticionFichero> datos) {
  const TDateTime fecha = datos.fecha.value_or(RelojActual().Now());
  if (!datos.articulo.empty()) return FicheroArticulo(c, respuesta, datos, fecha);
  if (datos.Documento()) FicheroDocumento(c, respuesta, datos, fecha);
}

void SaveFicheroJSON(TLlamada& c, TNumeroGuardado& resultado, TDatos<TFicheroNuevo> datos) {
  // The row's PATH is the description, by which a client asks for the file: a
  // name of its own, so that a get sends the bytes stored here and never looks
  // on disk for a path the client named (another document's file).
  if (!NombreSinRuta(datos.descripcion)) throw std::runtime_error("Nombre de fichero no válido: " + datos.descripcion);
  // A file belongs to a stored document: one kept for a number not yet given
  // would be the attachment of the next document numbered there.
  const std::string palabra = PalabraDocumento(datos.tipo);
  if (palabra.empty()) throw std::runtime_error("El tipo de documento no es correcto");
  if (!ExisteDocumento(c.Consulta(), datos.tipo, datos.serie, datos.numero))
    throw std::runtime_error((datos.tipo == kTipoOrdenReparacion ? "No existe la " : "No existe el ") + palabra + " " +
                             Numero(datos.serie, datos.numero));
  // The file's date is a day of business, as a document's is.
  if (datos.fecha) {
    try {
      claves_json::FechaDocumentoAdmitida(*datos.fecha, datos.textoFecha);
    } catch (const claves_json::EFueraDeRango&) {
      throw EClaveJSON(ValorNoValido("FIELD_FECHA", datos.textoFecha));
    }
  }
  std::string propios;
  std::string_view bytes;
  if (datos.decodificado) {
    bytes = std::string_view(reinterpret_cast<const char*>(datos.decodificado->data()), datos.decodificado->size());
  } else {
    std::string texto = datos.fichero;
    std::erase_if(texto, [](char ch) { return ch == '\n' || ch == '\r'; });
    propios = DecodeBase64(texto);
    bytes = propios;
  }
  // The table is chosen by the kind; nothing the client sends names one.
  TIBSQL& sql = c.Sentencia();
  sql.Close();
  sql.SQL().SetText(std::string("INSERT INTO ") + TablaFicheros(datos.tipo) +
                    " (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, DOCUMENTO, FECHA)\n"
                    "VALUES (:TIPO_, :SERIE_, :NUMERO_, :DESCRIPCION, :PATH, :DOCUMENTO, :FECHA)");
  sql.ParamByName("TIPO_").SetAsInteger(datos.tipo);
  sql.ParamByName("SERIE_").SetAsInteger(datos.serie);
  sql.ParamByName("NUMERO_").SetAsInteger(datos.numero);
  sql.ParamByName("DESCRIPCION").SetAsString(datos.descripcion);
  sql.ParamByName("PATH").SetAsString(datos.descripcion);
  sql.ParamByName("DOCUMENTO").SetAsBlobRef(bytes);
  sql.ParamByName("FECHA").SetAsDateTime(datos.fecha.value_or(RelojActual().Now()));
  sql.ExecQuery();
  sql.Close();
  resultado.valor = 1;
  c.TrasConfirmar([&c, descripcion = datos.descripcion] {
    c.Log(TNivelLog::Correcto, "Guardado correctamente el fichero " + descripcion);
  });
}

}  // namespace

void RegistrarMetodosFicheros(TRegistroMetodos& r) {
  r.Registrar<GetListaFicherosJSON>("GetListaFicherosJSON", {"JSONDatos"},
                                    {.acceso = TAcceso::Lectura,
                                     .configAlmacen = true,
                                     .errorVar = true,
                                     .errorLog = "Error buscando ficheros: "});
  r.Registrar<GetFicheroJSON>("GetFicheroJSON", {"JSONDatos"},
                              {.acceso = TAcceso::Lectura,
                               .configAlmacen = true,
                               .errorVar = true,
                               .errorLog = "",
                               .nivelError = TNivelLog::Error,
                               .usuarioLog = "Sistema",
                               .bdLog = "-",
                               .identidadLog = TMarco::TIdentidadLog::Registro});
  r.Registrar<SaveFicheroJSON>("SaveFicheroJSON", {"JSONDatos"},
                               {.acceso = TAcceso::Escritura,
                                .errorVar = true,
                                .claveBase64 = kClaveFichero,
                                .errorLog = "No se ha podido guardar el fichero ",
                                .usuarioLog = "Sistema",
                                .bdLog = "-",
                                .identidadLog = TMarco::TIdentidadLog::RegistroEnFallo});
}
