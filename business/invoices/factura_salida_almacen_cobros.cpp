// The sales invoice's instalments written: each due date with its movement, the
// customer's balance added to, and with an advance, the advances of its delivery
// notes taken over, referred to the invoice and settled once each on the advance
// instalment.
#include <memory>
#include <set>

#include "business/core/objeto_gestion.h"
#include "business/documents/albaran_venta.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "business/production/orden_reparacion.h"
#include "platform/db/ibx.h"
#include "platform/rtl/directed_rounding.h"

namespace {

constexpr RoundingDirection kArriba = RoundingDirection::Upward;

// The movement that received the advance: the lowest numbered above 1.
TMovimientoCartera* Recibo(TVencimiento& anticipo) {
  for (const auto& m : anticipo.Movimientos())
    if (m->Datos().Numero > 1) return m.get();
  return nullptr;
}

// The advances referred to by REFERENCIASVTO rows, each once, with the ledger
// concept of its lowest settlement; the condition follows.
constexpr const char* kAnticiposReferidos =
    "SELECT V.*, C.*, R.*, M.CONCEPTO_ AS CON_CARTERA FROM VENCIMIENTO V "
    "JOIN VTOANTICOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_ "
    "JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=V.VENCIMIENTO_ "
    "JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO="
    "(SELECT MIN(M2.NUMERO) FROM MOVIMIENTOCARTERA M2 WHERE M2.VENCIMIENTO_=V.VENCIMIENTO_ AND M2.NUMERO>1) ";
constexpr const char* kOrdenAnticipos = " ORDER BY R.TIPODOC_, R.SERIE_, R.NUMERODOC_ ASC";

}  // namespace

void TFacturaSalidaAlmacen::LeerAnticipos(TIBQuery& query) {
  query.Open();
  for (; !query.Eof(); query.Next()) {
    TVtoAnticipoCobro& a = AgregarAnticipo(std::make_unique<TVtoAnticipoCobro>());
    a.LeerDeDataSet(query);
    if (const TField& concepto = query.FieldByName("CON_CARTERA"); !concepto.IsNull()) a.SetConcepto(concepto.AsInteger());
    a.SetCodigoTercero(query.FieldByName("CLIENTE_").AsInteger());
    // The document the advance was taken on, as a header of the advance's own
    // (a repair order's too: kind 24); none for kind 40.
    const std::int32_t tipo = query.FieldByName("TIPODOC_").AsInteger();
    if (tipo != 40) {
      TSalidaAlmacen& documento = a.NuevoDocumentoPropio();
      documento.Datos().Tipo = tipo;
      documento.GetSerie().Datos().Serie = query.FieldByName("SERIE_").AsInteger();
      documento.Datos().Numero = query.FieldByName("NUMERODOC_").AsInteger();
      documento.NumeroCliente() = query.FieldByName("CLIENTE_").AsInteger();
    }
  }
  query.Close();
}

int TFacturaSalidaAlmacen::CargarAnticipos(TIBQuery& query) {
  LimpiarAnticipos();
  const std::int32_t serie = GetSerie().Datos().Serie;
  query.Close();
  query.SQL().SetText(std::string(kAnticiposReferidos) +
                      "WHERE R.SERIE_REF=:SERIE_REF AND R.FACTURA_REF=:FACTURA_REF AND "
                      "(R.TIPODOC_=10 OR R.TIPODOC_=24 OR R.TIPODOC_=40)" + kOrdenAnticipos);
  query.ParamByName("SERIE_REF").SetAsInteger(serie);
  query.ParamByName("FACTURA_REF").SetAsInteger(Datos().Numero);
  LeerAnticipos(query);

  // Advances of orders passed on to the invoice's delivery notes.
  TIBQuery notas(query.Database(), query.Transaction());
  notas.SQL().SetText(
      "SELECT SERIE_, NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10 AND SERIEFAC_=:SERIE_FACTURA AND "
      "NUMEROFAC_=:NUMERO_FACTURA ORDER BY TIPO_, SERIE_, NUMEROSALIDA_ ASC");
  notas.ParamByName("SERIE_FACTURA").SetAsInteger(serie);
  notas.ParamByName("NUMERO_FACTURA").SetAsInteger(Datos().Numero);
  notas.Open();
  for (; !notas.Eof(); notas.Next()) {
    query.SQL().SetText(std::string(kAnticiposReferidos) +
                        "WHERE R.TIPO_REF=10 AND R.SERIE_REF=:SERIE_REF AND R.NUMDOC_REF=:NUMDOC_REF AND R.TIPODOC_=9" +
                        kOrdenAnticipos);
    query.ParamByName("SERIE_REF").SetAsInteger(notas.FieldByName("SERIE_").AsInteger());
    query.ParamByName("NUMDOC_REF").SetAsInteger(notas.FieldByName("NUMEROSALIDA_").AsInteger());
    LeerAnticipos(query);
  }
  notas.Close();
  return NumAnticipos();
}

int TFacturaSalidaAlmacen::GuardarVencimientos(TIBSQL& sql, bool actualizarCliente) {
  TVencimientos& lista = Vencimientos();
  const TDatosFacturaSalidaAlmacen& d = Datos();
  double debe = 0, haber = 0;
  int filas = 0;
  const auto insertar = [&](TVencimientoCobro& v, double importe) {
    if (v.GetFactura() == nullptr) {
      v.SetFactura(this);
      v.GetTercero().Copiar(GetCliente());
    }
    filas += v.Insertar(sql);
    debe = directed::Add(debe, importe, kArriba);
  };
  if (d.AnticipoTotal == 0) {
    for (const auto& v : lista) insertar(*v, v->Datos().Importe);
  } else if (lista.GetCount() > 0) {
    // The advance instalment (the last) first; the others that round to 0 are
    // not stored.
    TVencimientoCobro& anticipo = lista.GetItem(lista.GetCount() - 1);
    insertar(anticipo, anticipo.Datos().Importe);
    for (int i = 0; i < lista.GetCount() - 1; ++i) {
      const double importe = Centimos(lista.GetItem(i).Datos().Importe, kArriba);
      if (importe != 0) insertar(lista.GetItem(i), importe);
    }
    TomarAnticipos(sql);
    haber = LiquidarAnticipos(sql, anticipo);
  }
  // Added to what is stored, so that another document of the customer saved
  // meanwhile keeps its amounts.
  if (actualizarCliente) GetCliente().SumarDebeHaber(sql, debe, haber);
  return filas;
}

void TFacturaSalidaAlmacen::TomarAnticipos(TIBSQL& sql) {
  TIBQuery query(sql.Database(), sql.Transaction());
  TIBSQL referencias(sql.Database(), sql.Transaction());
  // Taken over afresh on every save: the references are rewritten from this
  // list, and a list left by an earlier save would be settled twice.
  TReferenciasVto& tomados = ReferenciasVto();
  tomados.Limpiar();
  const auto reescribir = [&] {
    EliminarReferenciasVto(referencias);
    GuardarReferenciasVto(referencias);
  };
  for (const auto& copia : Albaranes()) {
    TAlbaranVenta nota;
    nota.SetTipoAlbaran();
    nota.GetSerie().Datos().Serie = copia->GetSerie().Datos().Serie;
    nota.Datos().Numero = copia->Datos().Numero;
    nota.Consultar(query);
    // The note's own advances, each with a header of its own (the note goes).
    if (nota.Anticipos().GetCount() > 0) {
      while (nota.Anticipos().GetCount() > 0) {
        TVtoAnticipoCobro& a = tomados.Agregar(nota.Anticipos().Quitar(0));
        TSalidaAlmacen& documento = a.NuevoDocumentoPropio();
        documento.Datos().Tipo = nota.Datos().Tipo;
        documento.GetSerie().Datos().Serie = nota.GetSerie().Datos().Serie;
        documento.Datos().Numero = nota.Datos().Numero;
        documento.NumeroCliente() = nota.NumeroCliente();
        a.SetSerieRef(GetSerie().Datos().Serie);
        a.SetFacturaRef(Datos().Numero);
        a.SetImporteRef(a.GetImporte());
      }
      reescribir();
    }
    // Advances of other documents passed on to the note keep their amounts.
    if (nota.ReferenciasVto().GetCount() > 0) {
      while (nota.ReferenciasVto().GetCount() > 0) {
        TVtoAnticipoCobro& a = tomados.Agregar(nota.ReferenciasVto().Quitar(0));
        a.SetSerieRef(GetSerie().Datos().Serie);
        a.SetFacturaRef(Datos().Numero);
      }
      reescribir();
    }
  }
}

double TFacturaSalidaAlmacen::LiquidarAnticipos(TIBSQL& sql, TVencimientoCobro& destino) {
  TIBQuery query(sql.Database(), sql.Transaction());
  std::set<std::int32_t> liquidados;
  double haber = 0;
  for (const auto& anticipo : ReferenciasVto()) {
    // One settlement per advance, however many movements it has.
    if (!liquidados.insert(anticipo->GetVencimiento()).second) continue;
    anticipo->Consultar(query);
    anticipo->CargarMovimientos(query);
    TMovimientoCartera* recibo = Recibo(*anticipo);
    if (recibo == nullptr) continue;
    const double usado = anticipo->SumaUsado(query, 0, GetSerie().Datos().Serie, 0, Datos().Numero, 'S');
    recibo->ActualizarUsado(sql, usado);
    destino.AnadirMovimiento(query, *recibo, usado);
    haber = directed::Add(haber, usado, kArriba);
  }
  return haber;
}

int TFacturaSalidaAlmacen::GuardarReferenciasVto(TIBSQL& sql) {
  int filas = 0;
  for (const auto& a : ReferenciasVto()) {
    if (a->GetReferencia().ImporteRef == 0) continue;
    sql.Close();
    sql.SQL().SetText(
        "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
        "FACTURA_REF, IMPORTE_REF, ES) VALUES (:VENCIMIENTO_, :SERIE_, :NUMERODOC_, :TIPODOC_, :TIPO_REF, :SERIE_REF, "
        ":NUMDOC_REF, :FACTURA_REF, :IMPORTE_REF, 'S')");
    sql.ParamByName("VENCIMIENTO_").SetAsInteger(a->GetVencimiento());
    const TDocumento* documento = a->GetOrdenReparacion();
    if (documento == nullptr) documento = a->GetDocumento();
    if (documento != nullptr) {
      sql.ParamByName("SERIE_").SetAsInteger(documento->GetSerie().Datos().Serie);
      sql.ParamByName("NUMERODOC_").SetAsInteger(documento->Datos().Numero);
      sql.ParamByName("TIPODOC_").SetAsInteger(documento->Datos().Tipo);
    } else {
      for (const char* p : {"SERIE_", "NUMERODOC_", "TIPODOC_"}) sql.ParamByName(p).Clear();
    }
    sql.ParamByName("TIPO_REF").Clear();
    sql.ParamByName("NUMDOC_REF").Clear();
    sql.ParamByName("SERIE_REF").SetAsInteger(GetSerie().Datos().Serie);
    sql.ParamByName("FACTURA_REF").SetAsInteger(Datos().Numero);
    sql.ParamByName("IMPORTE_REF").SetAsDouble(a->GetReferencia().ImporteRef);
    filas += EjecutarSentencia(sql);
  }
  return filas;
}
