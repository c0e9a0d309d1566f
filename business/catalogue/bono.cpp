/*
 * Reads and writes vouchers in two roles held by one object: the BONO definition with its
 * components, and the CLIBONO row of one sold to a customer. Both joined loads hand ConsultarKit a
 * description of their SELECT, and TrasLeer picks up the customer fields a row has. For a sale,
 * NuevoIdCliBono leaves the free id in FCliente, and InsertarBonoCliente writes the voucher and
 * its components under it. Loading, consuming and deleting a customer voucher take an id, or that
 * stored one when given 0.
 */
#include "business/catalogue/bono.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/rtl/clock.h"
#include "platform/rtl/text_helpers.h"

namespace {

// Both limits are 64-bit so that the product with the block number cannot wrap before it is
// checked: block 2148 would start at 2148000001, above the 32-bit maximum of 2147483647.
constexpr std::int64_t kIdsPorBloque = 1000000;
constexpr std::int64_t kIdMaximo = std::numeric_limits<std::int32_t>::max();

// The CLIBONO column that receives the selling document's number: one of two
// fixed names, whatever DocVenta holds.
const char* ColumnaDocVenta(const std::string& docVenta) {
  // A column name cannot be a bound parameter, so it goes into the SQL text itself; returning a
  // literal keeps the content of DocVenta out of that text.
  if (SameTextAscii(docVenta, "ticket_")) return "ticket_";
  if (SameTextAscii(docVenta, "factura_")) return "factura_";
  throw std::invalid_argument("Documento de venta del bono no válido: '" + docVenta + "'");
}

// Closes the statement however the walk ends.
struct TCierreSentencia {
  TIBSQL& sql;
  ~TCierreSentencia() { sql.Close(); }
};

}  // namespace

const TRegistro<TBono>& TBono::Declaracion() {
  static const auto d = [] {
    auto r = DeclararKit<TBono>({.nombre = "Bono", .codigoEntidad = "BONO", .longitudCodigo = 14}, "BONO", "BONO_",
                                "B");
    // Optional because the rows of ConsultarBonoCliente do not bring this column.
    r.Entero("DIASCADUCIDAD", &TDatosBono::DiasCaducidad).Alias("BDIASCADUCIDAD").Opcional();
    return r;
  }();
  return d;
}

// Called from this body because only from here on do virtual calls reach TBono's own overrides,
// such as Defectos and TrasLimpiar.
TBono::TBono() { Limpiar(); }

TBono::~TBono() = default;

// Starting from a fresh struct resets every field not named here, including one added later. The
// two that survive are carried over first, as FCliente is then replaced whole.
void TBono::TrasLimpiar() {
  TDatosBonoCliente limpio;
  limpio.Delegacion = FCliente.Delegacion;
  limpio.Observaciones = std::move(FCliente.Observaciones);
  FCliente = std::move(limpio);
}

// Each column is optional: one the row lacks leaves its field as it was, so the same code serves
// definition rows and customer-voucher rows.
void TBono::TrasLeer(TIBCustomStatement& dataset) {
  TPack::TrasLeer(dataset);
  TDatosBonoCliente& c = FCliente;
  // NULL becomes 0, the value InsertarBonoCliente takes as no expiry.
  const auto fecha = [](const TField& f) { return f.IsNull() ? TDateTime(0) : f.AsDateTime(); };
  if (TField* f = dataset.FindField("IDCLIBONO_")) c.IdCliBono = f->AsInteger();
  if (TField* f = dataset.FindField("FECHACADUCIDAD")) c.FechaCaducidad = fecha(*f);
  if (TField* f = dataset.FindField("CONSUMIDO")) c.Consumido = f->AsInteger() != 0;
  if (TField* f = dataset.FindField("FECHA")) c.Fecha = fecha(*f);
  // The CASE that builds DOCVENTA mixes words of different lengths, and a fixed-length result
  // would pad TICKET to the 7 characters of FACTURA.
  if (TField* f = dataset.FindField("DOCVENTA")) c.DocVenta = std::string(TrimRight(f->AsString()));
  if (TField* f = dataset.FindField("SERIE_")) c.Serie = f->AsInteger();
  if (TField* f = dataset.FindField("NUMDOC")) c.NumDoc = f->AsInteger();
  if (TField* f = dataset.FindField("DELEGACION")) c.Delegacion = f->AsInteger();
  if (TField* f = dataset.FindField("OBSERVACIONES")) c.Observaciones = f->AsString();
}

void TBono::LeerCabecera(TIBCustomStatement& dataset) {
  TPack::LeerCabecera(dataset);
  // Unlike the reads in TrasLeer, this one requires the column, so a header statement has to
  // select it.
  Datos().DiasCaducidad = dataset.FieldByName("DIASCADUCIDAD").AsInteger();
}

// The outer joins keep a voucher without components: it comes as a single row whose ABARTICULO_ is
// NULL. `columnas` ends in a comma because more columns have to follow before `desde`. RDB$DB_KEY
// orders the components by their physical record position.
const TKit::TSelectKit& TBono::SelectKit() {
  static const TSelectKit select{
      .columnas = "SELECT B.BONO_ AS BBONO_, B.NOMBRE AS BNOMBRE, B.DIASCADUCIDAD, AB.ARTICULO_ AS ABARTICULO_, "
                  "AB.FACTOR AS ABFACTOR, ",
      .desde = "FROM BONO B LEFT OUTER JOIN ARTBONO AB ON B.BONO_=AB.BONO_ LEFT OUTER JOIN ARTICULO A ON "
               "A.ARTICULO_=AB.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_",
      .filtro = "WHERE B.BONO_ = :bono_",
      .clave = "B.BONO_",
      .codigo = "BBONO_",
      .componente = "ABARTICULO_",
      .factor = "ABFACTOR",
      .orden = "AB.RDB$DB_KEY"};
  return select;
}

int TBono::Consultar(TIBQuery& query) { return ConsultarKit(query, SelectKit()); }

int TBono::Eliminar(TIBSQL& sql) {
  ExigirLecturaCompleta();
  return EliminarCabecera(sql);
}

int TBono::CargarComponentes(TIBQuery& query) {
  // Inner joins: a voucher without components returns no rows, and then the name and days keep
  // their values.
  return CargarComponentesKit(query,
                              "SELECT AB.*, B.*, A.AFECTA_STOCK FROM ARTBONO AB JOIN BONO B ON AB.BONO_=B.BONO_ JOIN "
                              "ARTICULO A ON AB.ARTICULO_=A.ARTICULO_ WHERE B.BONO_ = :bono_ ORDER BY AB.bono_, "
                              "AB.articulo_",
                              [this](TIBQuery& q) {
                                SetNombre(q.FieldByName("NOMBRE").AsString());
                                Datos().DiasCaducidad = q.FieldByName("DIASCADUCIDAD").AsInteger();
                              });
}

// Walks the taken ids in ascending order and stops at the first gap. With 1, 2 and 4 stored, the
// candidate goes from 1 to 3, differs from 4, and 3 is the result.
std::int32_t TBono::NuevoIdCliBono(TIBSQL& sql, std::int32_t bloque, std::int32_t delegacion) {
  std::int64_t candidato = 1;
  std::int64_t ultimo = kIdMaximo;
  sql.Close();
  if (delegacion == -1 || delegacion == 0) {
    // Ids of 0 or below are filtered out because they would sort first, differ from the candidate
    // 1 and end the walk at once.
    sql.SQL().SetText("select IDCLIBONO_ from CLIBONO WHERE IDCLIBONO_>0 ORDER BY IDCLIBONO_ ASC;");
  } else {
    candidato = bloque * kIdsPorBloque + 1;
    if (bloque < 0 || candidato > kIdMaximo)
      throw std::out_of_range("Bloque de bonos de cliente fuera de límites: " + std::to_string(bloque));
    // Block 3 runs from 3000001 to 3999999; block 2147 is cut short at the 32-bit maximum.
    ultimo = std::min(bloque * kIdsPorBloque + kIdsPorBloque - 1, kIdMaximo);
    sql.SQL().SetText("SELECT IDCLIBONO_ FROM CLIBONO WHERE IDCLIBONO_ >= :MINIMOBONO ORDER BY IDCLIBONO_ ASC;");
    sql.ParamByName("MINIMOBONO").SetAsInt64(candidato);
  }
  {
    TCierreSentencia cierre{sql};
    sql.ExecQuery();
    // The query has no upper bound, so the limit on the candidate keeps the walk out of the next
    // block. In a full block 3 it ends at 4000000, one past the last id, which the check below
    // detects.
    for (; !sql.Eof() && candidato <= ultimo && sql.Fields(0).AsInt64() == candidato; sql.Next()) ++candidato;
  }
  // A full range has no free id: handing out a taken one would fail later, or
  // worse, on someone else's rows.
  if (candidato > ultimo) throw std::runtime_error("No quedan identificadores libres de bonos de cliente");
  FCliente.IdCliBono = static_cast<std::int32_t>(candidato);
  return FCliente.IdCliBono;
}

int TBono::ConsultarBonoCliente(TIBQuery& query, std::int32_t id) {
  // Resolved before the load, because clearing the object sets the stored id back to 0.
  const std::int32_t buscado = IdCliente(id);
  // DOCVENTA and NUMDOC test the ticket before the invoice, so the word and the number refer to
  // the same document even if both columns are filled.
  return ConsultarKit(
      query,
      {.columnas = "SELECT B.IDCLIBONO_, B.BONO_ AS BBONO_, B.NOMBRE AS BNOMBRE, B.FECHACADUCIDAD, B.CONSUMIDO, "
                   "B.FECHA, CASE WHEN B.TICKET_ IS NOT NULL THEN 'TICKET' WHEN B.FACTURA_ IS NOT NULL THEN "
                   "'FACTURA' ELSE '' END AS DOCVENTA, B.SERIE_, COALESCE(B.TICKET_,B.FACTURA_) AS NUMDOC, "
                   "B.DELEGACION, B.OBSERVACIONES, AB.ARTICULO_ AS ABARTICULO_, AB.UDS AS ABUDS, AB.UDS_CONSUMIDAS "
                   "AS ABUDS_CONSUMIDAS, ",
       .desde = "FROM CLIBONO B LEFT OUTER JOIN ARTCLIBONO AB ON B.IDCLIBONO_=AB.IDCLIBONO_ LEFT OUTER JOIN "
                "ARTICULO A ON A.ARTICULO_=AB.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_",
       .filtro = "WHERE B.IDCLIBONO_ = :bono_",
       .clave = "B.IDCLIBONO_",
       .codigo = "IDCLIBONO_",
       .componente = "ABARTICULO_",
       .factor = "ABUDS",
       .orden = "AB.RDB$DB_KEY"},
      [buscado](TIBQuery& q) { q.ParamByName("bono_").SetAsInteger(buscado); },
      [](TArticulo& componente, TIBQuery& q) {
        // With UDS 10 and UDS_CONSUMIDAS 3, the component ends with a factor of 10 and a quantity
        // of 3.
        componente.Datos().Cantidad = q.FieldByName("ABUDS_CONSUMIDAS").AsDouble();
      });
}

int TBono::EliminarBonoCliente(TIBSQL& sql, std::int32_t id) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM CLIBONO WHERE IDCLIBONO_ = :bono_");
  // The id is read before Limpiar resets it. The object is cleared even when no row matched, but
  // not when the delete raises.
  sql.ParamByName("bono_").SetAsInteger(IdCliente(id));
  const int filas = EjecutarSentencia(sql);
  Limpiar();
  return filas;
}

// Writes each component's current Cantidad. After ConsultarBonoCliente that is the total already
// consumed, so the caller has to put the new units there first. A component at 0 gets a row too.
void TBono::InsertarConsumo(TIBSQL& sql, const std::string& vendedor, std::int32_t id) {
  const std::int32_t idCliBono = IdCliente(id);
  for (int i = 0; i < GetCountComponentes(); ++i) {
    const TDatosArticulo& c = GetComponente(i).Datos();
    sql.Close();
    sql.SQL().SetText(
        "INSERT INTO CONSUMO_ARTCLIBONO (IDCLIBONO_, VENDEDOR_, ARTICULO_, UDS) VALUES (:IDCLIBONO_, :VENDEDOR_, "
        ":ARTICULO_, :UDS)");
    sql.ParamByName("IDCLIBONO_").SetAsInteger(idCliBono);
    sql.ParamByName("VENDEDOR_").SetAsString(vendedor);
    sql.ParamByName("ARTICULO_").SetAsString(c.Articulo);
    sql.ParamByName("UDS").SetAsDouble(c.Cantidad);
    EjecutarSentencia(sql);
  }
}

int TBono::InsertarBonoCliente(TIBSQL& sql, std::int32_t cliente) {
  const TDatosBonoCliente& c = FCliente;
  sql.Close();
  // The column is resolved while the text is built, so an unknown DocVenta raises before any row
  // is written. Either column is fed by the same parameter, ndoc_.
  sql.SQL().SetText(std::string("INSERT INTO CLIBONO (idclibono_, cliente_, bono_, nombre, fecha, fechacaducidad, "
                                "serie_, ") +
                    ColumnaDocVenta(c.DocVenta) +
                    ", delegacion, observaciones) VALUES (:idclibono_, :cliente_, :bono_, :nombre, :fecha, "
                    ":fechacaducidad, :serie_, :ndoc_, :delegacion, :observaciones)");
  sql.ParamByName("idclibono_").SetAsInteger(c.IdCliBono);
  sql.ParamByName("cliente_").SetAsInteger(cliente);
  sql.ParamByName("bono_").SetAsString(DatosKit().Codigo);
  sql.ParamByName("nombre").SetAsString(DatosKit().Nombre);
  // Only the day part decides: a value of 0.5, a time without a date, counts as unset and is
  // replaced by the current moment.
  sql.ParamByName("fecha").SetAsDateTime(std::trunc(c.Fecha) != 0 ? c.Fecha : RelojActual().Now());
  if (std::trunc(c.FechaCaducidad) != 0)
    sql.ParamByName("fechacaducidad").SetAsDateTime(c.FechaCaducidad);
  else
    sql.ParamByName("fechacaducidad").Clear();
  sql.ParamByName("serie_").SetAsInteger(c.Serie);
  sql.ParamByName("ndoc_").SetAsInteger(c.NumDoc);
  sql.ParamByName("delegacion").SetAsInteger(c.Delegacion);
  sql.ParamByName("observaciones").SetAsString(c.Observaciones);
  EjecutarSentencia(sql);

  // The component rows follow the CLIBONO row whose id they carry. They store the units included,
  // from Factor, and do not mention the units consumed.
  for (int i = 0; i < GetCountComponentes(); ++i) {
    sql.Close();
    sql.SQL().SetText("INSERT INTO ARTCLIBONO (idclibono_, articulo_, uds) VALUES (:idclibono_, :articulo_, :uds)");
    sql.ParamByName("idclibono_").SetAsInteger(c.IdCliBono);
    sql.ParamByName("articulo_").SetAsString(GetComponente(i).Datos().Articulo);
    sql.ParamByName("uds").SetAsDouble(GetComponente(i).Datos().Factor);
    EjecutarSentencia(sql);
  }
  return GetCountComponentes();
}
