#include "business/core/registros_por_codigo.h"

#include "business/core/objeto_gestion.h"
#include "platform/db/ibx.h"

TCodigosPedidos::TCodigosPedidos(std::string select, std::string clave, const TIdentidadObjeto& identidad)
    : FSelect(std::move(select)), FColumna(std::move(clave)), FIdentidad(identidad) {}

std::string TCodigosPedidos::Clave(std::string_view codigo) {
  while (!codigo.empty() && codigo.back() == ' ') codigo.remove_suffix(1);
  return std::string(codigo);
}

void TCodigosPedidos::Pedir(const std::string& codigo) {
  if (TObjetoGestion::CodigoFueraDeMedida(FIdentidad, codigo) || !FPedidos.insert(Clave(codigo)).second) return;
  FPendientes.push_back(TValorSQL::Texto(codigo));
}

void TCodigosPedidos::Pedir(std::int64_t codigo) {
  FEnteros = true;
  if (FPedidos.insert(Clave(codigo)).second) FPendientes.push_back(TValorSQL::Entero(codigo));
}

void TCodigosPedidos::Leer(TIBSQL& sql,
                           const std::function<void(const std::string& clave, TIBCustomStatement& fila)>& fila) {
  for (const std::vector<TValorSQL>& tramo : TConsulta::Tramos(FPendientes)) {
    TConsulta consulta(FSelect);
    consulta.Lista(" WHERE " + FColumna + " IN (", tramo, ")").Ejecutar(sql);
    // The rows call the key by its name alone ("C.CLIENTE_" is CLIENTE_).
    const std::string nombre = FColumna.substr(FColumna.rfind('.') + 1);
    for (; !sql.Eof(); sql.Next()) {
      const TField& campo = sql.FieldByName(nombre);
      fila(FEnteros ? Clave(campo.AsInt64()) : Clave(campo.AsString()), sql);
    }
    sql.Close();
  }
  FPendientes.clear();
}
