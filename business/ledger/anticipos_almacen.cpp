// The advances of the stock documents and their uses (documento_almacen_lado.h):
// one routine per operation for both sides, over what each side names — the link
// table of its advances, the document's number column, the party and the
// direction letter of REFERENCIASVTO.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "business/core/bloqueo.h"
#include "business/core/consulta.h"
#include "business/core/pagina_claves.h"
#include "business/core/recorrido_tramos.h"
#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/lectura_anticipo.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"

namespace {

struct TLadoAnticipos {
  const char* vinculo;  // the advances' link table
  const char* numero;   // its column of the document's number
  char letra;           // ES of the uses
};

constexpr TLadoAnticipos LadoAnticipos(TLado lado) {
  return lado == TLado::Venta ? TLadoAnticipos{"VTOANTICOBRO", "NUMEROSALIDA_", 'S'}
                              : TLadoAnticipos{"VTOANTIPAGO", "NUMEROENTRADA_", 'E'};
}

// Joined to a due date V: its first settlement movement (the lowest number above
// 1), whose concept and seller the advance takes; an advance with several is one
// row. Without one, the due date's own seller.
constexpr const char* kPrimeraLiquidacion =
    "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO=\n"
    "(SELECT MIN(M2.NUMERO) FROM MOVIMIENTOCARTERA M2 WHERE M2.VENCIMIENTO_=V.VENCIMIENTO_ AND M2.NUMERO>1)\n";
// Needs both aliases in the query: V for the due date and M from kPrimeraLiquidacion. With
// movements 1, 2 and 5 stored the join picks 2, so the seller is that of 2 when it has one and the
// due date's otherwise.
constexpr const char* kConceptoYVendedor = "M.CONCEPTO_ AS CON_CARTERA, COALESCE(M.VENDEDOR_, V.VENDEDOR_) AS MOV_VENDEDOR_";

void Ejecutar(TIBSQL& sql) {
  sql.ExecQuery();
  sql.Close();
}

}  // namespace

template <class L>
int TDocumentoAlmacenDe<L>::CargarAnticipos(TIBQuery& query) {
  TDocumentoAlmacenDe* documento = this;
  return CargarAnticiposPagina(query, {&documento, 1});
}

// Reads in three steps: the documents' own advances, then the uses, then the movements of both;
// the result counts advances and uses together. The documents must share one type, because the
// first one decides which columns select the uses.
template <class L>
int TDocumentoAlmacenDe<L>::CargarAnticiposPagina(TIBQuery& query, std::span<TDocumentoAlmacenDe* const> documentos,
                                                  TRecorridoTramos* recorrido) {
  using TDocumentoLado = typename L::TDocumentoLado;
  if (documentos.empty()) return 0;
  const TLadoAnticipos lado = LadoAnticipos(L::kLado);
  const std::string numero = lado.numero;
  std::vector<std::vector<TValorSQL>> claves;
  // Position i of `claves` is the key of documentos[i]; the owner indexes used below rest on that,
  // so no document may be skipped here. Clearing first keeps a second load from doubling the
  // entries.
  for (TDocumentoAlmacenDe* d : documentos) {
    d->LimpiarAnticipos();
    d->LimpiarReferenciasVto();
    claves.push_back({TValorSQL::Entero(d->Datos().Tipo), TValorSQL::Entero(d->GetSerie().Datos().Serie),
                      TValorSQL::Entero(d->Datos().Numero)});
  }
  // Rows name their document in columns of their own: the due date has a TIPO_
  // and a SERIE_ too.
  const std::vector<std::string> campos{"PAG_TIPO", "PAG_SERIE", "PAG_NUMERO"};
  // `cola`: what follows the keys' condition up to the order: `orden`, or,
  // where the read's rows are walked, the keys' columns and then `tras`.
  const auto leer = [&](const std::vector<std::string>& columnas, const TPaginaClaves& pagina,
                        const std::string& cabeza, const std::string& cola, const std::string& orden,
                        const std::string& tras, const auto& fila) {
    const auto porFila = [&](TIBCustomStatement& f) {
      for (const int i : pagina.Duenos(f)) fila(*documentos[static_cast<std::size_t>(i)], f);
    };
    if (recorrido != nullptr) {
      // In a walk the key columns lead the ORDER BY and `tras` only orders the rows inside one
      // document, so `orden` is not used.
      recorrido->Filas(query, columnas, campos, cabeza, "WHERE",
                       cola + TRecorridoTramos::Orden(columnas) + ", " + tras, porFila);
      return;
    }
    for (const TConsulta& consulta : pagina.Consultas(cabeza, "WHERE", cola + "ORDER BY " + orden)) {
      consulta.Abrir(query);
      for (; !query.Eof(); query.Next()) porFila(query);
      query.Close();
    }
  };
  std::vector<TVencimiento*> vencimientos;

  const std::vector<std::string> columnasAnticipo{"C.TIPO_", "C.SERIE_", "C." + numero};
  const TPaginaClaves anticipos(columnasAnticipo, claves, campos);
  // The NULL reference columns let one reader serve both queries: an advance read here carries no
  // application, and its reference fields end up as 0. The PAG_ aliases are what ties a row to its
  // document.
  leer(columnasAnticipo, anticipos,
       std::string("SELECT V.*, C.*, ") + kConceptoYVendedor +
           ",\n"
           "CAST (NULL AS INTEGER) AS TIPO_REF, CAST (NULL AS INTEGER) AS SERIE_REF, CAST (NULL AS INTEGER) "
           "AS NUMDOC_REF, CAST (NULL AS INTEGER) AS FACTURA_REF, CAST (NULL AS DOUBLE PRECISION) AS "
           "IMPORTE_REF, C.TIPO_ AS PAG_TIPO, C.SERIE_ AS PAG_SERIE, C." + numero + " AS PAG_NUMERO\n"
           "FROM VENCIMIENTO V JOIN " + lado.vinculo + " C ON V.VENCIMIENTO_=C.VENCIMIENTO_\n" + kPrimeraLiquidacion,
       "", "C.TIPO_, C.SERIE_, C." + numero + ", C.NUMERO ASC", "C.NUMERO ASC", [&](TDocumentoAlmacenDe& d, TIBCustomStatement& fila) {
         TAnticipo& a = d.FAnticipos.Agregar(std::make_unique<TAnticipo>());
         LeerAnticipoConTercero(a, fila);
         a.SetDocumento(static_cast<TDocumentoLado*>(&d));
         vencimientos.push_back(&a);
       });

  // A delivery note's uses are those recorded on it; an order's, those of its
  // own advances.
  const bool pedido = documentos.front()->Datos().Tipo == kTipoPedido;
  // In REFERENCIASVTO the columns TIPODOC_, SERIE_ and NUMERODOC_ name the document the advance
  // belongs to, the _REF ones the document it was applied to. An advance of order 15 applied to
  // note 40 is found from the order by the first set and from the note by the second.
  const std::vector<std::string> columnasUso =
      pedido ? std::vector<std::string>{"R.TIPODOC_", "R.SERIE_", "R.NUMERODOC_"}
             : std::vector<std::string>{"R.TIPO_REF", "R.SERIE_REF", "R.NUMDOC_REF"};
  const TPaginaClaves usos(columnasUso, claves, campos);
  // Type, series and number alone do not tell a sales document from a purchase one, hence the
  // condition on ES. Rows are one per application, so an advance applied twice to a note makes two
  // entries.
  leer(columnasUso, usos,
       std::string("SELECT R.*, V.*, VA.*, ") + kConceptoYVendedor + ", " + columnasUso[0] + " AS PAG_TIPO, " +
           columnasUso[1] + " AS PAG_SERIE, " + columnasUso[2] +
           " AS PAG_NUMERO\n"
           "FROM REFERENCIASVTO R\n"
           "JOIN VENCIMIENTO V ON R.VENCIMIENTO_=V.VENCIMIENTO_\n"
           "JOIN " + lado.vinculo + " VA ON V.VENCIMIENTO_=VA.VENCIMIENTO_\n" + kPrimeraLiquidacion,
       std::string("AND R.ES='") + lado.letra + "'\n", "V.VENCIMIENTO_", "V.VENCIMIENTO_",
       [&](TDocumentoAlmacenDe& d, TIBCustomStatement& fila) {
         TAnticipo& uso = d.FReferenciasVto.Agregar(std::make_unique<TAnticipo>());
         LeerAnticipoConTercero(uso, fila);
         // The header of the document the advance belongs to, the entry's own.
         TDocumentoLado& cabecera = uso.NuevoDocumentoPropio();
         cabecera.Datos().Tipo = fila.FieldByName("TIPO_").AsInteger();
         cabecera.GetSerie().Datos().Serie = fila.FieldByName("SERIE_").AsInteger();
         cabecera.Datos().Numero = fila.FieldByName(numero).AsInteger();
         LeerTercero(cabecera, fila);
         vencimientos.push_back(&uso);
       });
  if (recorrido != nullptr) {
    // The movements of the advances and of the uses, walked with the read's
    // documents.
    std::vector<std::vector<TVencimiento*>> propios(documentos.size()), usados(documentos.size());
    for (std::size_t i = 0; i < documentos.size(); ++i) {
      for (int a = 0; a < documentos[i]->FAnticipos.GetCount(); ++a)
        propios[i].push_back(&documentos[i]->FAnticipos.GetItem(a));
      for (int u = 0; u < documentos[i]->FReferenciasVto.GetCount(); ++u)
        usados[i].push_back(&documentos[i]->FReferenciasVto.GetItem(u));
    }
    // The link table is VA in this join, not C as in the first read, so the key columns and their
    // page are built again.
    const std::vector<std::string> columnas{"VA.TIPO_", "VA.SERIE_", "VA." + numero};
    TVencimiento::RecorrerMovimientos(query, *recorrido, columnas,
                                      std::string("JOIN ") + lado.vinculo + " VA ON VA.VENCIMIENTO_=M.VENCIMIENTO_",
                                      "", TPaginaClaves(columnas, claves, campos), propios);
    // The uses keep the alias R, so `columnasUso` and `usos` serve unchanged, with the same ES
    // condition they were read with.
    TVencimiento::RecorrerMovimientos(query, *recorrido, columnasUso,
                                      "JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=M.VENCIMIENTO_",
                                      std::string("AND R.ES='") + lado.letra + "'\n", usos, usados);
  }
  TVencimiento::CargarMovimientosPagina(query, vencimientos);
  return static_cast<int>(vencimientos.size());
}

// Gives the advance what its insert needs, a document and a concept text. The document must have
// its number by now, because the text is built from it; a text set earlier is overwritten.
template <class L>
int TDocumentoAlmacenDe<L>::InsertarVencimientoAnticipo(TIBSQL& sql, TAnticipo& a) {
  using TDocumentoLado = typename L::TDocumentoLado;
  TDocumentoLado* documento = a.GetDocumento();
  // An advance that names a numbered document keeps it, even when it is not this one. With none,
  // or with one still at number 0, it is tied to this document, and a document of its own is
  // freed.
  if (documento == nullptr || documento->Datos().Numero == 0) {
    documento = static_cast<TDocumentoLado*>(this);
    a.SetDocumento(documento);
  }
  const std::int32_t tipo = documento->Datos().Tipo;
  a.Datos().Concepto = std::string("Anticipo ") +
                       (tipo == kTipoPedido ? "Pedido " : tipo == kTipoAlbaran ? "Albarán " : "") +
                       NumeroAviso(documento->GetSerie().Datos().Serie, 4) + "/" +
                       NumeroAviso(documento->Datos().Numero);
  return a.Insertar(sql);
}

// The advance must be stored already, since its receipt is numbered after the charge. Usado comes
// from the stored uses, so those have to be written before this runs; an advance without movements
// gets no receipt.
template <class L>
void TDocumentoAlmacenDe<L>::InsertarLiquidacionAnticipo(TIBSQL& sql, TIBQuery& query, TAnticipo& a) {
  if (a.Movimientos().GetCount() == 0) return;
  TMovimientoCartera& m = a.NuevaLiquidacion(query);
  // A load prefers this movement's seller to the due date's, so the receipt repeats the one the
  // advance has.
  m.Datos().Vendedor = a.Datos().Vendedor;
  m.Datos().Usado = a.SumaUsadoEnFacturas(query, LadoAnticipos(L::kLado).letra);
  m.Insertar(sql);
}

// Only inserts; rows stored before are not removed here. The due dates of all advances go first,
// then the uses, then the receipts, which read those uses. The result adds up what the advance
// inserts return and leaves out uses and receipts.
template <class L>
int TDocumentoAlmacenDe<L>::GuardarAnticipos(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  return SinConflicto(GetDescripcion() + " anticipos", [&] {
    // On the same transaction as `sql`, so the reads made for the receipts see rows just written
    // and not yet committed.
    TIBQuery query(sql.Database(), sql.Transaction());
    int filas = 0;
    for (const auto& a : FAnticipos) filas += InsertarVencimientoAnticipo(sql, *a);
    GuardarReferenciasVto(sql);
    // Each advance's receipt, once the uses are written.
    for (const auto& a : FAnticipos) InsertarLiquidacionAnticipo(sql, query, *a);
    return filas;
  });
}

// For a single advance: it is not added to FAnticipos and no uses are written. Its receipt follows
// at once, with Usado taken from whatever uses are already stored.
template <class L>
int TDocumentoAlmacenDe<L>::InsertarAnticipo(TIBSQL& sql, TAnticipo& anticipo) {
  ExigirTransaccionActiva(sql);
  return SinConflicto(GetDescripcion() + " anticipos", [&] {
    TIBQuery query(sql.Database(), sql.Transaction());
    const int filas = InsertarVencimientoAnticipo(sql, anticipo);
    InsertarLiquidacionAnticipo(sql, query, anticipo);
    return filas;
  });
}

// Returns the rows written, not the entries held: purchase uses of 50, 0 and 20 give two rows and
// the result 2. A purchase use needs only an amount, while a sales use must also pass the check on
// its target. Negative amounts are written too.
template <class L>
int TDocumentoAlmacenDe<L>::GuardarReferenciasVto(TIBSQL& sql) {
  const char letra = LadoAnticipos(L::kLado).letra;
  ExigirTransaccionActiva(sql);
  return SinConflicto(GetDescripcion() + " anticipos", [&] {
    int filas = 0;
    for (const auto& uso : FReferenciasVto) {
      const TReferenciaAnticipo& r = uso->GetReferencia();
      if (r.ImporteRef == 0) continue;
      // A sales use names a document or an invoice.
      if (L::kLado == TLado::Venta && r.NumDocRef <= 0 && r.FacturaRef <= 0) continue;
      sql.Close();
      sql.SQL().SetText(std::string(
                            "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, "
                            "NUMDOC_REF, FACTURA_REF, IMPORTE_REF, ES)\n"
                            "VALUES (:VENCIMIENTO_, :SERIE_, :NUMERODOC_, :TIPODOC_, :TIPO_REF, :SERIE_REF, :NUMDOC_REF, "
                            ":FACTURA_REF, :IMPORTE_REF, '") +
                        letra + "')");
      sql.ParamByName("VENCIMIENTO_").SetAsInteger(uso->Datos().Vencimiento);
      TParam& serie = sql.ParamByName("SERIE_");
      TParam& numero = sql.ParamByName("NUMERODOC_");
      TParam& tipo = sql.ParamByName("TIPODOC_");
      // This is the document the advance belongs to, not the one being saved. Its three columns
      // are filled or emptied together; with NULL in them the row can be deleted only through its
      // _REF columns, as equality never holds for NULL.
      if (const auto* documento = uso->GetDocumento()) {
        serie.SetAsInteger(documento->GetSerie().Datos().Serie);
        numero.SetAsInteger(documento->Datos().Numero);
        tipo.SetAsInteger(documento->Datos().Tipo);
      } else {
        serie.Clear();
        numero.Clear();
        tipo.Clear();
      }
      sql.ParamByName("TIPO_REF").SetAsInteger(r.TipoRef);
      sql.ParamByName("SERIE_REF").SetAsInteger(r.SerieRef);
      sql.ParamByName("NUMDOC_REF").SetAsInteger(r.NumDocRef);
      // No invoice is stored as NULL, which a load turns back into 0.
      TParam& factura = sql.ParamByName("FACTURA_REF");
      if (r.FacturaRef > 0)
        factura.SetAsInteger(r.FacturaRef);
      else
        factura.Clear();
      sql.ParamByName("IMPORTE_REF").SetAsDouble(r.ImporteRef);
      Ejecutar(sql);
      ++filas;
    }
    return filas;
  });
}

// Works from the stored rows and leaves FAnticipos and FReferenciasVto as they are. The document's
// type, series and number must still be those it was stored with, or nothing is found.
template <class L>
void TDocumentoAlmacenDe<L>::EliminarAnticipos(TIBSQL& sql) {
  const TLadoAnticipos lado = LadoAnticipos(L::kLado);
  ExigirTransaccionActiva(sql);
  SinConflicto(GetDescripcion() + " anticipos", [&] {
    // The keys first: the link rows that name the document go with them.
    std::vector<TValorSQL> claves;
    sql.Close();
    sql.SQL().SetText(std::string("SELECT VENCIMIENTO_ FROM ") + lado.vinculo +
                      " WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND " + lado.numero + "=:NUMERO");
    sql.ParamByName("TIPO_").SetAsInteger(Datos().Tipo);
    sql.ParamByName("SERIE_").SetAsInteger(GetSerie().Datos().Serie);
    sql.ParamByName("NUMERO").SetAsInteger(Datos().Numero);
    sql.ExecQuery();
    for (; !sql.Eof(); sql.Next()) claves.push_back(TValorSQL::Entero(sql.Fields(0).AsInteger()));
    sql.Close();
    // Children first, whatever foreign keys the database has.
    for (const auto& tramo : TConsulta::Tramos(claves)) {
      for (const char* tabla : {"MOVIMIENTOCARTERA", lado.vinculo, "VENCIMIENTO"}) {
        TConsulta borrar;
        borrar.Lista(std::string("DELETE FROM ") + tabla + " WHERE VENCIMIENTO_ IN (", tramo, ")");
        borrar.Preparar(sql);
        Ejecutar(sql);
      }
    }
  });
  // Run even when no advance was found, because the document may hold uses of other documents'
  // advances.
  EliminarReferenciasVto(sql);
}

// Two passes with the same parameters, one for each role the document can have in a row. A row
// matching both goes in the first, and the second no longer finds it.
template <class L>
void TDocumentoAlmacenDe<L>::EliminarReferenciasVto(TIBSQL& sql) {
  const char letra = LadoAnticipos(L::kLado).letra;
  ExigirTransaccionActiva(sql);
  SinConflicto(GetDescripcion() + " anticipos", [&] {
    // The uses recorded on this document, then those of its own advances.
    for (const char* donde : {"WHERE TIPO_REF=:TIPO AND SERIE_REF=:SERIE AND NUMDOC_REF=:DOC",
                              "WHERE TIPODOC_=:TIPO AND SERIE_=:SERIE AND NUMERODOC_=:DOC"}) {
      sql.Close();
      sql.SQL().SetText(std::string("DELETE FROM REFERENCIASVTO ") + donde + " AND ES='" + letra + "'");
      sql.ParamByName("TIPO").SetAsInteger(Datos().Tipo);
      sql.ParamByName("SERIE").SetAsInteger(GetSerie().Datos().Serie);
      sql.ParamByName("DOC").SetAsInteger(Datos().Numero);
      Ejecutar(sql);
    }
  });
}

// True when EliminarAnticipos would find something to delete: the three EXISTS repeat the
// conditions used there and in EliminarReferenciasVto, so a change to one belongs in the other.
template <class L>
bool TDocumentoAlmacenDe<L>::AnticiposGuardados(TIBSQL& sql) {
  const TLadoAnticipos lado = LadoAnticipos(L::kLado);
  ExigirTransaccionActiva(sql);
  const std::string es = std::string(" AND ES='") + lado.letra + "')";
  const TValorSQL tipo = TValorSQL::Entero(Datos().Tipo), serie = TValorSQL::Entero(GetSerie().Datos().Serie),
                  numero = TValorSQL::Entero(Datos().Numero);
  // RDB$DATABASE is Firebird's one-row table, so the query gives one row when some EXISTS holds
  // and none otherwise, without counting anything.
  TConsulta c("SELECT 1 FROM RDB$DATABASE WHERE ");
  c.Linea(std::string("EXISTS (SELECT 1 FROM ") + lado.vinculo + " WHERE TIPO_=:? AND SERIE_=:? AND " + lado.numero +
              "=:?)",
          {tipo, serie, numero});
  c.Linea(" OR EXISTS (SELECT 1 FROM REFERENCIASVTO WHERE TIPO_REF=:? AND SERIE_REF=:? AND NUMDOC_REF=:?" + es,
          {tipo, serie, numero});
  c.Linea(" OR EXISTS (SELECT 1 FROM REFERENCIASVTO WHERE TIPODOC_=:? AND SERIE_=:? AND NUMERODOC_=:?" + es,
          {tipo, serie, numero});
  sql.Close();
  c.Ejecutar(sql);
  const bool hay = !sql.Eof();
  sql.Close();
  return hay;
}

// The member templates are defined in this file, so other units can link only against what is
// instantiated here. A new member called from outside needs its line; InsertarVencimientoAnticipo
// and InsertarLiquidacionAnticipo have none because the members above use them in this same file.
#define TAVENOR_ANTICIPOS_ALMACEN(L)                                     \
  template int TDocumentoAlmacenDe<L>::CargarAnticipos(TIBQuery&);       \
  template int TDocumentoAlmacenDe<L>::CargarAnticiposPagina(TIBQuery&, std::span<TDocumentoAlmacenDe<L>* const>,  \
                                                              TRecorridoTramos*);                               \
  template int TDocumentoAlmacenDe<L>::GuardarAnticipos(TIBSQL&);        \
  template int TDocumentoAlmacenDe<L>::InsertarAnticipo(TIBSQL&, TDocumentoAlmacenDe<L>::TAnticipo&); \
  template int TDocumentoAlmacenDe<L>::GuardarReferenciasVto(TIBSQL&);   \
  template void TDocumentoAlmacenDe<L>::EliminarAnticipos(TIBSQL&);      \
  template void TDocumentoAlmacenDe<L>::EliminarReferenciasVto(TIBSQL&);  \
  template bool TDocumentoAlmacenDe<L>::AnticiposGuardados(TIBSQL&);
TAVENOR_ANTICIPOS_ALMACEN(TLadoVenta)
TAVENOR_ANTICIPOS_ALMACEN(TLadoCompra)
#undef TAVENOR_ANTICIPOS_ALMACEN
