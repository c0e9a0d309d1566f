// The sales invoice's side records: its instalments loaded and removed (with the
// advance amounts their settlements used given back), the references of its
// advances, the e-invoicing (FACe) record and the validated and e-mailed flags.
#include <cmath>
#include <memory>
#include <vector>

#include "business/core/objeto_gestion.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/vencimientos_factura.h"
#include "platform/db/ibx.h"

namespace {

// The invoice's key as the instalment statements bind it.
void EnlazarFactura(TIBCustomStatement& s, const TFacturaSalidaAlmacen& f) {
  s.ParamByName("SERIE_").SetAsInteger(f.GetSerie().Datos().Serie);
  s.ParamByName("FACTURA_").SetAsInteger(f.Datos().Numero);
}

// A date, NULL when its day part is 0.
void EnlazarFecha(TParam& p, TDateTime fecha) {
  if (std::trunc(fecha) == 0)
    p.Clear();
  else
    p.SetAsDate(fecha);
}

void EnlazarTexto(TParam& p, const std::string& texto) {
  if (texto.empty())
    p.Clear();
  else
    p.SetAsString(texto);
}

// Of the instalments of the invoice bound as :SERIE_ and :FACTURA_.
constexpr const char* kVencimientosFactura =
    "SELECT VC.VENCIMIENTO_ FROM VENCIMIENTOCOBRO VC WHERE VC.SERIE_=:SERIE_ AND VC.FACTURA_=:FACTURA_";

}  // namespace

int TFacturaSalidaAlmacen::CargarVencimientos(TIBQuery& query) {
  LimpiarVencimientos();
  query.Close();
  query.SQL().SetText(
      "SELECT * FROM VENCIMIENTO V JOIN VENCIMIENTOCOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_ "
      "WHERE C.SERIE_=:SERIE_ AND C.FACTURA_=:FACTURA_ ORDER BY NUMERO ASC");
  EnlazarFactura(query, *this);
  query.Open();
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas) {
    TVencimientoCobro& v = Vencimientos().Agregar(std::make_unique<TVencimientoCobro>());
    v.LeerDeDataSet(query);
    const TField& cobrado = query.FieldByName("COBRADO");
    v.SetCobrado(cobrado.IsNull() || cobrado.AsString().empty() ? '\0' : cobrado.AsString().front());
    v.SetCodigoTercero(query.FieldByName("CLIENTE_").AsInteger());
    v.SetFactura(this);
  }
  query.Close();
  return filas;
}

int TFacturaSalidaAlmacen::EliminarVencimientos(TIBSQL& sql) {
  TIBQuery query(sql.Database(), sql.Transaction());
  query.SQL().SetText(std::string("SELECT M.VTO_REF, M.NUM_REF, M.HABER FROM MOVIMIENTOCARTERA M "
                                  "WHERE M.VENCIMIENTO_ IN (") +
                      kVencimientosFactura + ") AND M.NUMERO > 1");
  EnlazarFactura(query, *this);
  query.Open();
  struct TUso {
    std::int32_t vencimiento, numero;
    double haber;
  };
  std::vector<TUso> usos;
  for (; !query.Eof(); query.Next())
    usos.push_back({query.FieldByName("VTO_REF").AsInteger(), query.FieldByName("NUM_REF").AsInteger(),
                    query.FieldByName("HABER").AsDouble()});
  query.Close();
  // Each settlement gives its amount back in one statement, so that what another
  // invoice applied meanwhile stays; a NULL counts as 0.
  for (const TUso& uso : usos) {
    sql.Close();
    sql.SQL().SetText(
        "UPDATE MOVIMIENTOCARTERA SET USADO=COALESCE(USADO, 0) - :HABER WHERE VENCIMIENTO_=:VTO_REF AND NUMERO=:NUM_REF");
    sql.ParamByName("HABER").SetAsDouble(uso.haber);
    sql.ParamByName("VTO_REF").SetAsInteger(uso.vencimiento);
    sql.ParamByName("NUM_REF").SetAsInteger(uso.numero);
    EjecutarSentencia(sql);
  }
  // The movements and the invoice's rows, then the due dates they named, each by
  // name: nothing is left behind where the database does not cascade.
  std::vector<std::int32_t> vencimientos;
  query.SQL().SetText(kVencimientosFactura);
  EnlazarFactura(query, *this);
  query.Open();
  for (; !query.Eof(); query.Next()) vencimientos.push_back(query.Fields(0).AsInteger());
  query.Close();
  sql.Close();
  sql.SQL().SetText(std::string("DELETE FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ IN (") + kVencimientosFactura + ")");
  EnlazarFactura(sql, *this);
  EjecutarSentencia(sql);
  sql.SQL().SetText("DELETE FROM VENCIMIENTOCOBRO WHERE SERIE_=:SERIE_ AND FACTURA_=:FACTURA_");
  EnlazarFactura(sql, *this);
  EjecutarSentencia(sql);
  int filas = 0;
  for (const std::int32_t vencimiento : vencimientos) {
    sql.SQL().SetText("DELETE FROM VENCIMIENTO WHERE VENCIMIENTO_=:VENCIMIENTO_");
    sql.ParamByName("VENCIMIENTO_").SetAsInteger(vencimiento);
    filas += EjecutarSentencia(sql);
  }
  LimpiarVencimientos();
  return filas;
}

int TFacturaSalidaAlmacen::EliminarReferenciasVto(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM REFERENCIASVTO WHERE SERIE_REF=:serie and FACTURA_REF=:doc and ES='S'");
  sql.ParamByName("serie").SetAsInteger(GetSerie().Datos().Serie);
  sql.ParamByName("doc").SetAsInteger(Datos().Numero);
  return EjecutarSentencia(sql);
}

bool TFacturaSalidaAlmacen::TieneDatosFACe() const {
  const TDatosFacturaSalidaAlmacen& d = Datos();
  return std::trunc(d.FechaOperacion) != 0 || std::trunc(d.PeriodoFacIni) != 0 || std::trunc(d.PeriodoFacFin) != 0 ||
         !d.LiteralLegal.empty() || !d.OpCodigo.empty() || !d.SubvenDesc.empty() || d.SubvenImp != 0;
}

int TFacturaSalidaAlmacen::GuardarDatosFACe(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM FACE_AMP_CABE_FAC WHERE SERIE_=:SERIE_ AND FACTURA_=:FACTURA_");
  EnlazarFactura(sql, *this);
  EjecutarSentencia(sql);
  // A record whose fields were all cleared is gone.
  if (!TieneDatosFACe()) return 0;
  const TDatosFacturaSalidaAlmacen& d = Datos();
  sql.SQL().SetText(
      "INSERT INTO FACE_AMP_CABE_FAC (SERIE_, FACTURA_, FECHA_OPERACION, PERIODO_FAC_INI, PERIODO_FAC_FIN, "
      "LITERAL_LEGAL, OP_CODIGO, SUBVEN_DESC, SUBVEN_IMP) VALUES (:SERIE_, :FACTURA_, :FECHA_OPERACION, "
      ":PERIODO_FAC_INI, :PERIODO_FAC_FIN, :LITERAL_LEGAL, :OP_CODIGO, :SUBVEN_DESC, :SUBVEN_IMP)");
  EnlazarFactura(sql, *this);
  EnlazarFecha(sql.ParamByName("FECHA_OPERACION"), d.FechaOperacion);
  EnlazarFecha(sql.ParamByName("PERIODO_FAC_INI"), d.PeriodoFacIni);
  EnlazarFecha(sql.ParamByName("PERIODO_FAC_FIN"), d.PeriodoFacFin);
  EnlazarTexto(sql.ParamByName("LITERAL_LEGAL"), d.LiteralLegal);
  EnlazarTexto(sql.ParamByName("OP_CODIGO"), d.OpCodigo);
  EnlazarTexto(sql.ParamByName("SUBVEN_DESC"), d.SubvenDesc);
  if (d.SubvenImp == 0)
    sql.ParamByName("SUBVEN_IMP").Clear();
  else
    sql.ParamByName("SUBVEN_IMP").SetAsDouble(d.SubvenImp);
  return EjecutarSentencia(sql);
}

// One flag of the stored invoice; returns the rows updated.
int TFacturaSalidaAlmacen::GuardarMarca(TIBSQL& sql, const char* columna, bool valor) {
  sql.Close();
  sql.SQL().SetText(std::string("UPDATE FACTURA SET ") + columna + "=:MARCA WHERE FACTURA_=:FACTURA_ AND SERIE_=:SERIE_");
  sql.ParamByName("MARCA").SetAsString(valor ? "S" : "N");
  EnlazarFactura(sql, *this);
  return EjecutarSentencia(sql);
}

int TFacturaSalidaAlmacen::ActualizarValidado(TIBSQL& sql) { return GuardarMarca(sql, "VALIDADO", Datos().Validado); }

int TFacturaSalidaAlmacen::GuardarEnviadoEmail(TIBSQL& sql) {
  return GuardarMarca(sql, "ENVIADO_EMAIL", Datos().EnviadoEmail);
}
