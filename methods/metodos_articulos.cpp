// The full article record: the articles of a code range, a family and a set of
// warehouses page by page, each with whether it has documents, and one article by
// its code. Each article is loaded whole (properties, breakdowns with their missing
// combinations, attached files) with its brand.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "business/catalogue/articulo.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/core/consulta.h"
#include "json/articulo_json.h"
#include "methods/documentos_articulo.h"
#include "methods/exportacion.h"
#include "methods/filtro_datos.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/rtl/text_helpers.h"
#include "service/session_data.h"

namespace {

using json = nlohmann::ordered_json;

struct TFiltroArticulos {
  explicit TFiltroArticulos(const TFiltroDatos& d)
      : desde(d.Texto("FIELD_ART_INI")),
        hasta(d.Texto("FIELD_ART_FIN")),
        familia(d.Texto("FIELD_FAMILIA")),
        almacenes(d.Texto("FIELD_ALMACEN")),
        iteracion(d.Entero("FIELD_ITER")),
        inactivos(d.Entero("FIELD_INACTIVOS")) {}
  std::string desde, hasta, familia, almacenes;
  std::int32_t iteracion;
  std::int32_t inactivos;  // non-zero: ended articles too
};

// An article with the objects it holds, loaded whole for the clients.
class TArticuloExportado {
 public:
  explicit TArticuloExportado(const std::string& codigo) {
    FObjetos.Adjuntar(FArticulo);
    FArticulo.Datos().Articulo = codigo;
  }

  // The article's record, or nullopt when no article has the code. A brand that
  // fails to load keeps the code the article read.
  std::optional<json> Cargar(TIBQuery& query) {
    if (FArticulo.ConsultarCompleto(query, false) <= 0) return std::nullopt;
    try {
      FArticulo.GetMarca().Consultar(query);
    } catch (const std::exception&) {
    }
    return ArticuloToJSON(FArticulo);
  }

  const std::string& Codigo() const { return FArticulo.Datos().Articulo; }

 private:
  TObjetosArticulo FObjetos;  // outlives the article
  TArticulo FArticulo;
};

// The page's codes stay open on the main transaction while each article loads on
// the auxiliary one. An article gone since the page was read sends only
// "tiene_docs".
void GetArticulosAlmacenJSON_V3(TLlamada& c, TListaJSON& lista, TDatos<TFiltroArticulos> datos) {
  const TRaizCarpetas documentos = CarpetasDocumentosArticulo(c);
  const TPagina pagina(c.TamanoPagina(kPaginaArticulos), datos.iteracion);
  TConsulta consulta(pagina.Select());
  consulta.Linea(" DISTINCT(A.ARTICULO_) FROM ARTICULO A ")
      .Linea("LEFT JOIN ARTALMACEN AA ON A.ARTICULO_=AA.ARTICULO_ ")
      .EntreTextos("WHERE", "A.ARTICULO_", datos.desde, datos.hasta)
      .Linea(CondicionAlta("A"))
      .Si(datos.inactivos == 0, CondicionSinBaja("A"))
      .CodigoONulo("AND", "A.FAMILIA_", datos.familia)
      .CodigosEnTexto("AA.ALMACEN_", datos.almacenes)
      .Linea("ORDER BY A.ARTICULO_, NOMBRE ");
  TIBSQL& filas = c.Sentencia();
  consulta.Ejecutar(filas);
  for (; !filas.Eof(); filas.Next()) {
    TArticuloExportado articulo(filas.FieldByName("ARTICULO_").AsString());
    json elemento = articulo.Cargar(c.ConsultaAux()).value_or(json::object());
    elemento["tiene_docs"] = documentos.TieneFicheros(articulo.Codigo()) ? "S" : "N";
    lista.push_back(std::move(elemento));
  }
  filas.Close();
  LogPagina(c, pagina, lista.size(), "Exportados artículos ",
            DeLaFamilia(Trim(datos.familia).empty() ? "" : datos.familia));
}

void GetArticuloJSON(TLlamada& c, TObjetoJSON& articulo, TTextoPlano codigo) {
  TArticuloExportado exportado(codigo.texto);
  if (std::optional<json> registro = exportado.Cargar(c.Consulta())) articulo = std::move(*registro);
  c.Log(TNivelLog::Correcto, "Exportado artículo " + codigo.texto);
}

}  // namespace

void RegistrarMetodosArticulos(TRegistroMetodos& r) {
  r.Registrar<GetArticulosAlmacenJSON_V3>("GetArticulosAlmacenJSON_V3", {"JSONDatos"},
                                          {.acceso = TAcceso::Lectura,
                                           .configAlmacen = true,
                                           .transaccionAux = true,
                                           .errorLog = "Error exportando artículos: "});
  r.Registrar<GetArticuloJSON>("GetArticuloJSON", {"articulo_"},
                               {.acceso = TAcceso::Lectura, .errorLog = "Error exportando artículo: "});
}
