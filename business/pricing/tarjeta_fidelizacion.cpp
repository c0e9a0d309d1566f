/*
 * Keeps a loyalty card in the TFIDE_ columns of its customer's CLIENTE row, so saving and removing
 * a card are both updates of that row. Reading finds the card by its number and then loads its
 * type, whose rules the points calculation uses. Writing needs the holder in FTitular, which
 * Consultar does not set. Both writes set SINCRONIZADO to 'N'.
 */
#include "business/pricing/tarjeta_fidelizacion.h"

#include <stdexcept>

#include "business/core/consulta.h"
#include "business/parties/cliente.h"
#include "business/core/lectura_filas.h"

const TRegistro<TTarjetaFidelizacion>& TTarjetaFidelizacion::Declaracion() {
  using D = TDatosTarjetaFidelizacion;
  using T = TTarjetaFidelizacion;
  // The reader of TFIDE_TIPO_ is empty because TrasLeer fills the type, while its writer supplies
  // the code held by FTipoTarjeta.
  static const auto d =
      TRegistro<T>({.nombre = "Tarjeta fidelización", .codigoEntidad = "TARFID", .longitudCodigo = 15}, "CLIENTE")
          .Clave("TFIDE_NUMERO_", &D::Numero).Opcional()
          .Entero("TFIDE_SALDO", &D::Saldo).Opcional()
          .Entero("TFIDE_SALDO_CONSOL", &D::SaldoConsol).Opcional()
          .FechaHora("TFIDE_FECHA_CONSOL", &D::FechaConsol).Opcional()
          .FlagSN("TFIDE_ACTIVA", &D::Activa).Opcional()
          .Entero("CLIENTE_", &D::Cliente).Opcional().SoloLectura()
          // Read with the type (TrasLeer).
          .Propia("TFIDE_TIPO_", TTipoColumna::Entero, [](T&, const TValorCampo&) {},
                  [](const T& t) { return TValorCampo(std::int64_t{t.FTipoTarjeta.Datos().Tipo}); })
          .Opcional();
  return d;
}

bool TTarjetaFidelizacion::Leer(TIBCustomStatement& dataset) {
  return LeerSinFallo(*this, [&] { TObjetoGestion::LeerDeDataSet(dataset); });
}

// The type reads the joined row first; the card's own column then names the type,
// also when the type's row is missing from the join.
void TTarjetaFidelizacion::TrasLeer(TIBCustomStatement& dataset) {
  FTipoTarjeta.Leer(dataset);
  // A dataset without this column leaves the type's code as the type's own read left it.
  if (const TField* tipo = dataset.FindField("TFIDE_TIPO_")) FTipoTarjeta.Datos().Tipo = tipo->AsInteger();
}

int TTarjetaFidelizacion::Consultar(TIBQuery& query) {
  TConsulta consulta("SELECT * FROM CLIENTE C LEFT OUTER JOIN FIDE_TIPO_TARJETA TT ON TT.FIDE_TT_TIPO_=C.TFIDE_TIPO_");
  consulta.Linea("WHERE").TextoIgual("C.TFIDE_NUMERO_", Datos().Numero);
  query.Close();
  consulta.Preparar(query);
  const int filas = LeerPrimeraFila(query);
  if (filas > 0) {
    // The type is queried last because it reuses the same query; the card's row has been read and
    // its count kept in filas.
    FTipoTarjeta.Consultar(query);
    SetNuevo(false);
    SetModificado(false);
  }
  return filas;
}

std::int32_t TTarjetaFidelizacion::ClienteTitular() const {
  // A card built only from its number can be read, but changing or removing it raises here.
  if (FTitular == nullptr) throw std::logic_error("La tarjeta de fidelización " + Datos().Numero + " no tiene cliente");
  return FTitular->Datos().Cliente;
}

int TTarjetaFidelizacion::Modificar(TIBSQL& sql) {
  ExigirLecturaCompleta();
  // The holder is resolved before the statement is touched, so a card without one raises with
  // nothing written.
  const std::int32_t cliente = ClienteTitular();
  sql.Close();
  sql.SQL().SetText(
      "UPDATE CLIENTE SET TFIDE_TIPO_=:TFIDE_TIPO_, TFIDE_SALDO=:TFIDE_SALDO, TFIDE_SALDO_CONSOL=:TFIDE_SALDO_CONSOL, "
      "TFIDE_FECHA_CONSOL=:TFIDE_FECHA_CONSOL, TFIDE_ACTIVA=:TFIDE_ACTIVA, SINCRONIZADO='N' "
      "WHERE CLIENTE_=:CLIENTE_ AND TFIDE_NUMERO_=:TFIDE_NUMERO_");
  Declaracion().Enlazar(*this, sql);
  // Set after Enlazar, so the holder's code picks the row, not the Cliente read with the card. The
  // number must match too: if the customer's row holds another card, nothing is updated and the
  // result is 0.
  sql.ParamByName("CLIENTE_").SetAsInteger(cliente);
  const int filas = EjecutarSentencia(sql);
  MarcarCargado();
  return filas;
}

int TTarjetaFidelizacion::Eliminar(TIBSQL& sql) {
  const std::int32_t cliente = ClienteTitular();
  sql.Close();
  // The customer stays and only the card columns become NULL. The row is found by customer alone,
  // whatever card number it holds.
  sql.SQL().SetText(
      "UPDATE CLIENTE SET TFIDE_NUMERO_=NULL, TFIDE_TIPO_=NULL, TFIDE_SALDO=NULL, TFIDE_SALDO_CONSOL=NULL, "
      "TFIDE_FECHA_CONSOL=NULL, TFIDE_ACTIVA=NULL, SINCRONIZADO='N' WHERE CLIENTE_=:CLIENTE_");
  sql.ParamByName("CLIENTE_").SetAsInteger(cliente);
  const int filas = EjecutarSentencia(sql);
  MarcarGuardado();
  return filas;
}
