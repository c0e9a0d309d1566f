// The sales invoice's side records: its instalments loaded and removed (with the
// advance amounts their settlements used given back), the references of its
// advances, the e-invoicing (FACe) record and the validated and e-mailed flags.
#include <cmath>
#include <memory>
#include <vector>

#include "business/core/objeto_gestion.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/vencimientos_factura_lado.h"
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

}  // namespace

TClaveFactura TFacturaSalidaAlmacen::ClaveFactura() const { return {GetSerie().Datos().Serie, Datos().Numero}; }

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

int TFacturaSalidaAlmacen::ActualizarValidado(TIBSQL& sql) { return EscribirParcial(sql, "validado"); }

int TFacturaSalidaAlmacen::GuardarEnviadoEmail(TIBSQL& sql) { return EscribirParcial(sql, "enviado_email"); }
