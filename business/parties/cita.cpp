/*
 * Declares how an appointment maps to its CITA row and moves its service lines to and from ARTCITA
 * with its own SQL. The customer, the seller and the state are owned objects, and the row's codes
 * for them are read into and written from those objects directly. Services follow the row:
 * Consultar loads them after it, TrasInsertar and TrasModificar store them, and Eliminar removes
 * them before it. These steps use the key in Datos().Cita, so it must be set first.
 */
#include "business/parties/cita.h"

#include <initializer_list>

#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/parties/cliente.h"
#include "business/parties/estado_cita.h"
#include "business/users/vendedor.h"

const TRegistro<TCita>& TCita::Declaracion() {
  using D = TDatosCita;
  // Built once, on the first call. The three lambdas return a reference inside the owned object,
  // so one accessor serves both reading and writing and TDatosCita needs no second copy of those
  // codes.
  static const auto d = TRegistro<TCita>({.nombre = "Cita", .codigoEntidad = "CITA"}, "CITA")
      .ClaveEntera("CITA_", &D::Cita)
      .Texto("VENDEDOR_", [](auto& c) -> auto& { return c.GetVendedor().DatosUsuario().Vendedor; })
      .Entero("CLIENTE_", [](auto& c) -> auto& { return c.GetCliente().Datos().Cliente; })
      .Texto("CONTACTO", &D::Contacto)
      .Texto("TELEFONO", &D::Telefono)
      .FechaHoraCero("FECHA_INI", &D::FechaIni)
      .FechaHoraCero("FECHA_FIN", &D::FechaFin)
      .CodigoEntero("ESTADO_", [](auto& c) -> auto& { return c.GetEstado().Datos().Estado; })
      .Texto("EVENTID", &D::EventId)
      .Texto("EVENTCALENDARID", &D::EventCalendarId)
      .Entero("EVENTSEQUENCE", &D::EventSequence)
      .FlagSN("ENVIADA", &D::Enviada)
      .Texto("EMAIL", &D::Email)
      .Texto("ID", &D::Id)
      .Texto("OBSERVACIONES", &D::Observaciones)
      .Texto("MOTIVO_CANCELACION", &D::MotivoCancelacion)
      .Doble("FIANZA", &D::Fianza);
  return d;
}

TCita::TCita()
    : FCliente(std::make_unique<TCliente>()),
      FVendedor(std::make_unique<TVendedor>()),
      FEstado(std::make_unique<TEstadoCita>()) {}

TCita::~TCita() = default;

void TCita::TrasLimpiar() {
  // The objects are emptied in place, not replaced, so references from GetCliente, GetVendedor and
  // GetEstado stay valid.
  for (TObjetoGestion* o : std::initializer_list<TObjetoGestion*>{FCliente.get(), FVendedor.get(), FEstado.get()})
    o->Limpiar();
  LimpiarServicios();
}

// The state's colour comes from a query that joins the state table.
void TCita::TrasLeer(TIBCustomStatement& dataset) {
  const TField* color = dataset.FindField("COLORESTADO");
  if (color != nullptr && FEstado->Datos().Estado != 0) FEstado->Datos().Color = color->AsInteger();
}

TVariant TCita::NuevoCodigo(TIBQuery& query) {
  query.Close();
  query.SQL().SetText("SELECT CITA_ FROM CITA ORDER BY CITA_ ASC");
  std::int32_t n = 1;
  // The walk stops at the first key that differs from the candidate: keys 1, 2, 4 raise n to 3,
  // where 4 no longer matches, and 3 is returned. An empty table gives 1. It depends on the
  // ascending order.
  for (query.Open(); !query.Eof() && n < kTopeCodigo && query.Fields(0).AsInteger() == n; query.Next()) ++n;
  query.Close();
  return TVariant(n);
}

int TCita::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().SetText("SELECT * FROM CITA WHERE CITA_ = :CITA_");
  query.ParamByName("CITA_").SetAsInteger(Datos().Cita);
  // The row must be taken out of the query before CargarServicios reuses it. The result counts the
  // row alone, not the services.
  const int encontradas = LeerPrimeraFila(query);
  CargarServicios(query);
  return encontradas;
}

int TCita::CargarServicios(TIBQuery& query) {
  LimpiarServicios();
  // A second query in the same transaction loads each article, as query still holds the cursor
  // over the service lines.
  TIBQuery aux(query.Database(), query.Transaction());
  query.Close();
  query.SQL().SetText("SELECT * FROM ARTCITA WHERE CITA_ = :CITA_ ORDER BY ORDEN ASC, ARTICULO_ ASC");
  query.ParamByName("CITA_").SetAsInteger(Datos().Cita);
  int filas = 0;
  for (query.Open(); !query.Eof(); query.Next(), ++filas) {
    TArticulo& a = FServicios.Agregar(std::make_unique<TArticuloPropio>(query.FieldByName("ARTICULO_").AsString()))
                       .Articulo();
    a.Consultar(aux);
    // After the article's own load, so that the name and duration stored with the appointment
    // replace the catalogue's.
    a.Datos().Nombre = query.FieldByName("CONCEPTO").AsString();
    a.Datos().Factor = query.FieldByName("TIEMPO_MM").AsInteger();
    // DESGLOSE_ is the breakdown's key: none is selected when no breakdown has it.
    const std::int32_t desglose = query.FieldByName("DESGLOSE_").AsInteger();
    if (desglose != 0) a.GetDesgloses().Seleccionar(desglose);
  }
  query.Close();
  return filas;
}

int TCita::GuardarServicios(TIBSQL& sql) {
  int filas = 0;
  std::int32_t orden = 0;
  for (const auto& servicio : FServicios) {
    const TArticulo& a = servicio->Articulo();
    sql.Close();
    sql.SQL().SetText(
        "INSERT INTO ARTCITA (CITA_, ARTICULO_, CONCEPTO, ORDEN, TIEMPO_MM, DESGLOSE_) "
        "VALUES (:CITA_, :ARTICULO_, :CONCEPTO, :ORDEN, :TIEMPO_MM, :DESGLOSE_)");
    sql.ParamByName("CITA_").SetAsInteger(Datos().Cita);
    sql.ParamByName("ARTICULO_").SetAsString(a.Datos().Articulo);
    sql.ParamByName("CONCEPTO").SetAsString(a.Datos().Nombre);
    sql.ParamByName("ORDEN").SetAsInteger(orden++);
    sql.ParamByName("TIEMPO_MM").SetAsInteger(static_cast<std::int32_t>(a.Datos().Factor));
    const int desglose = a.GetDesgloses().GetCodigoSeleccionado();
    if (desglose != 0)
      sql.ParamByName("DESGLOSE_").SetAsInteger(desglose);
    else
      sql.ParamByName("DESGLOSE_").Clear();
    filas += EjecutarSentencia(sql);
  }
  return filas;
}

int TCita::BorrarServicios(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM ARTCITA WHERE CITA_ = :CITA_");
  sql.ParamByName("CITA_").SetAsInteger(Datos().Cita);
  return EjecutarSentencia(sql);
}

void TCita::TrasInsertar(TIBSQL& sql) { GuardarServicios(sql); }

void TCita::TrasModificar(TIBSQL& sql) {
  // The delete comes first: the other way round it would remove the lines just inserted. Rewriting
  // them all also drops removed services and renumbers ORDEN.
  BorrarServicios(sql);
  GuardarServicios(sql);
}

int TCita::Eliminar(TIBSQL& sql) {
  BorrarServicios(sql);
  return TObjetoGestion::Eliminar(sql);
}

int TCita::ActualizarEnviada(TIBSQL& sql, bool enviada) {
  sql.Close();
  sql.SQL().SetText("UPDATE CITA SET ENVIADA = :ENVIADA WHERE CITA_ = :CITA_");
  sql.ParamByName("ENVIADA").SetAsString(enviada ? "S" : "N");
  sql.ParamByName("CITA_").SetAsInteger(Datos().Cita);
  return EjecutarSentencia(sql);
}
