// The day-synchronisation pair of the sales documents (orders, quotes, delivery
// notes, and repair orders): the date method answers the days on which documents
// of one kind exist from a date on, the day method the documents of one day. Both
// select the header rows (SALIDAALMACEN SA, ORDEN_REPARACION OREP) of the kind
// whose customer (alias C) lies in the range, with the client's route, series, warehouse and seller lists: every item
// bound, compared without regard to case; a series item that is no number fails
// the read with its conversion's message.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "business/documents/documento_declarado.h"
#include "methods/entradas.h"
#include "methods/filtro_datos.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/datetime.h"

class TIBCustomStatement;
class TLlamada;

// The inputs the pair shares, in the order the clients send them.
struct TFiltroDia {
  std::int32_t cliIni = 0;
  std::int32_t cliFin = 0;
  TTextoPlano rutas{""};
  TTextoPlano vendedores{""};
  TDateTime fecha = 0;  // only its day counts
  TTextoPlano series{""};
  TTextoPlano almacenes{""};
};

// The filter object of the reads that take one: "FIELD_ELIMINAR" exactly "S"
// leaves out the fully served documents; a missing key or object is no failure.
struct TFiltroServidos {
  explicit TFiltroServidos(const TFiltroDatos& d) : sinServidos(d.Opcional("FIELD_ELIMINAR") == "S") {}
  TFiltroServidos() = default;
  bool sinServidos = false;
  // The condition it adds, or "".
  const char* Condicion() const { return sinServidos ? "AND SA.SERVIDO <> 1 " : ""; }
};

enum class TLecturaDia {
  Fechas,       // the distinct days from `fecha` on, as FECHA
  Documentos,   // the keys (TIPO_, SERIE_, NUMEROSALIDA_) of the documents of the day `fecha`
  Propiedades,  // the property values (VPLS) of the lines of the documents of the day
  // Of the day's invoiced delivery notes (the Documentos rows, `pagina` too),
  // each note's key (NOTA_SERIE, NOTA_NUMERO) with its invoice's SERIE_,
  // FACTURA_, FV_FIRMA and FV_FECHAFIRMA, in the notes' order.
  Facturas,
};

// How the date of a document counts: its own (FECHA); or, for an invoiced
// delivery note, its invoice's (FECHAFAC).
enum class TFechaDia { Propia, OFactura };

class TPagina;

// The header table the pair reads and its alias in the statement: the sales
// documents (SALIDAALMACEN SA) or the repair orders (ORDEN_REPARACION OREP).
// Property values are read for the sales documents only.
struct TTablaDia {
  const char* tabla;
  const char* alias;
  const char* numero;  // the key's number column, after TIPO_ and SERIE_
};
inline constexpr TTablaDia kSalidasAlmacen{"SALIDAALMACEN", "SA", "NUMEROSALIDA_"};
inline constexpr TTablaDia kOrdenesReparacion{"ORDEN_REPARACION", "OREP", "NUMERO_"};

// The pair's statement for the document type `tipo`; `condicion` is the kind's
// own fixed fragment ("AND SA.SERVIDO <> 1 "), empty for none. With `pagina` the
// headers read are that page's.
TConsulta ConsultaDia(const TLlamada& c, TLecturaDia lectura, std::int32_t tipo, std::string_view condicion,
                      const TFiltroDia& filtro, TFechaDia fecha = TFechaDia::Propia, const TPagina* pagina = nullptr,
                      const TTablaDia& tabla = kSalidasAlmacen);

// The date method's answer: one {"fecha": "dd/mm/yyyy 00:00:00"} per row of
// `consulta` (a Fechas statement), in the order the database gives them.
void FechasDia(const TLlamada& c, TListaJSON& lista, const TConsulta& consulta);

// The sales documents a day method holds loaded at once: a loaded document with
// its lines and objects weighs hundreds of KB, so a day of a thousand is loaded
// and answered a slice at a time.
constexpr std::size_t kDocumentosPorTramo = 64;
// A production report loads its steps with their raw materials, each line with
// its article and breakdowns: about a megabyte, several times its text. Its
// slices are smaller, so that a day's read holds a few times its answer.
constexpr std::size_t kPartesPorTramo = 24;
// The query a day's page loads on.
TIBQuery& QueryDia(const TLlamada& c);
// "<exportados> <n> <nombre> del día <dd/mm/yyyy>" when `lista` holds any.
void ExportadosDia(const TLlamada& c, const TListaJSON& lista, const char* nombre, TDateTime dia,
                   const char* exportados = "Exportados");

namespace documentos_dia_detail {
// Room in a day's answer text for the documents of its slices: after a slice's
// first document, room for its others as large as the mean of the documents
// written so far, taken in one step rather than grown by a copy at each
// doubling. Nothing is taken beyond the slice (the next may be short, or
// none), so that once the first slice has its room the text's block grows at
// most by the doubling a growth takes anyway (ReserveListText).
// When the day's count is known (Dia), the day's first document takes the
// block for the whole day at once, sized on it: the pages of its slice made
// resident, the rest of the block left for the later slices to touch; a day
// whose documents are no larger than its first is then never copied.
class TEspacioTramos {
 public:
  explicit TEspacioTramos(TListaJSON& lista) : FLista(lista) {}
  // The documents of the whole day.
  void Dia(std::size_t documentos) { FDia = documentos; }
  // The bytes of the text before a document is written.
  std::size_t Antes() const { return FLista.BytesEnTexto(); }
  // After the document at `posicion` of a slice of `documentos`, whose text
  // began at `antes`.
  void Escrito(std::size_t antes, std::size_t posicion, std::size_t documentos) {
    FBytes += FLista.BytesEnTexto() - std::min(antes, FLista.BytesEnTexto());
    ++FDocumentos;
    if (FDocumentos == 1 && FDia > documentos) {
      FLista.Reservar(FBytes * (documentos - 1), FBytes * (FDia - documentos));
      return;
    }
    if (posicion == 0 && documentos > 1) FLista.Reservar(FBytes / FDocumentos * (documentos - 1), 0);
  }

 private:
  TListaJSON& FLista;
  std::size_t FBytes = 0;
  std::size_t FDocumentos = 0;
  std::size_t FDia = 0;
};
}  // namespace documentos_dia_detail

namespace documentos_dia_detail {
// The documents of kind T that `consulta` selects, each written into `lista`
// by escribir(documento or null) as its slice loads, then freed.
template <class T, class Escribir>
void EnLista(TIBQuery& query, TListaJSON& lista, const TConsulta& consulta, Escribir&& escribir,
             const std::function<void(std::vector<std::unique_ptr<T>>&)>& antes, std::size_t porTramo) {
  TEspacioTramos espacio(lista);
  CargarDocumentosPorTramos<T>(
      query, consulta,
      [&](std::vector<std::unique_ptr<T>>& tramo) {
        if (antes) antes(tramo);
        for (std::size_t i = 0; i < tramo.size(); ++i) {
          const std::size_t desde = espacio.Antes();
          escribir(tramo[i].get());
          tramo[i].reset();
          espacio.Escrito(desde, i, tramo.size());
        }
      },
      porTramo, [&](std::size_t documentos) { espacio.Dia(documentos); });
}
}  // namespace documentos_dia_detail

// The documents of kind T that `consulta` selects, in `lista` as `elemento` makes
// each ({} for a document that does not load): loaded a slice of `porTramo` at a
// time (CargarDocumentosPorTramos: a list of more than one slice reads each
// table's rows for all of them at once, walked slice by slice), `antes` run on
// each slice before its documents are written (what they need of the slice: a
// note's invoices), each document's text written into the list as it is made and
// the slice freed before the next loads. The call then holds the answer's text
// and one slice of documents, never the whole day's objects or trees. The text
// is the answer's own (TListaJSON::EscribirValor), its room taken slice by slice
// (TEspacioTramos), for the whole day after its first document.
template <class T>
void DocumentosEnLista(TIBQuery& query, TListaJSON& lista, const TConsulta& consulta,
                       const std::function<nlohmann::ordered_json(T&)>& elemento,
                       const std::function<void(std::vector<std::unique_ptr<T>>&)>& antes = {},
                       std::size_t porTramo = kDocumentosPorTramo) {
  documentos_dia_detail::EnLista<T>(
      query, lista, consulta,
      [&](T* documento) {
        lista.EscribirValor(documento != nullptr ? elemento(*documento) : nlohmann::ordered_json::object());
      },
      antes, porTramo);
}

// The same with each document's keys written by escribir(documento, objeto)
// straight into the list's text (TListaJSON::EscribirObjeto): no tree or
// value of its own on the way; a document that does not load is {}.
template <class T>
void DocumentosEscritosEnLista(TIBQuery& query, TListaJSON& lista, const TConsulta& consulta,
                               const std::function<void(T&, JsonObjectWriter&)>& escribir,
                               std::size_t porTramo = kDocumentosPorTramo,
                               const std::function<void(std::vector<std::unique_ptr<T>>&)>& antes = {}) {
  documentos_dia_detail::EnLista<T>(
      query, lista, consulta,
      [&](T* documento) {
        lista.EscribirObjeto([&](JsonObjectWriter& objeto) {
          if (documento != nullptr) escribir(*documento, objeto);
        });
      },
      antes, porTramo);
}

// The day method's answer: the documents of `consulta` (a Documentos statement)
// by DocumentosEscritosEnLista; then "Exportados <n> <nombre> del día <dd/mm/yyyy>" when
// any ("Exportadas" for a feminine name).
template <class T>
void DocumentosDia(const TLlamada& c, TListaJSON& lista, const TConsulta& consulta, const char* nombre,
                   const std::function<void(T&, JsonObjectWriter&)>& escribir, TDateTime dia,
                   const char* exportados = "Exportados") {
  DocumentosEscritosEnLista<T>(QueryDia(c), lista, consulta, escribir);
  ExportadosDia(c, lista, nombre, dia, exportados);
}

// One stored property value of a document line as the clients read it, from a
// row of PROPIEDAD_, TIPO_, SERIE_, NUMERO_, NUM_LIN, DESGLOSE_, ARTICULO_,
// VALOR_LIN: every value text, "tipo_" raised by `desplazamientoTipo`.
nlohmann::ordered_json ValorPropiedadLinea(TIBCustomStatement& fila, std::int32_t desplazamientoTipo = 0);
