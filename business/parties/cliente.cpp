#include "business/parties/cliente.h"

const TRegistro<TCliente>& TCliente::Declaracion() {
  static const auto d = TRegistro<TCliente>({.nombre = "Cliente", .codigoEntidad = "CLIENTE"}, "CLIENTE")
                            .ClaveEntera("CLIENTE_", &TDatosCliente::Cliente);
  return d;
}

TCliente::TCliente() { FTarjeta.SetTitular(this); }

TCliente::~TCliente() = default;

int TCliente::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(
      "SELECT * FROM CLIENTE C LEFT OUTER JOIN FIDE_TIPO_TARJETA TT ON TT.FIDE_TT_TIPO_=C.TFIDE_TIPO_ "
      "WHERE C.CLIENTE_=:CLIENTE_");
  query.ParamByName("CLIENTE_").SetAsInteger(Datos().Cliente);
  return LeerPrimeraFila(query);
}
