// TObjetoGestion::ConsultarPagina: the load of many objects of one class in a
// few statements instead of one Consultar each.
#include <cstddef>
#include <stdexcept>

#include "business/core/objeto_gestion.h"
#include "business/core/pagina_claves.h"

std::vector<bool> TObjetoGestion::ConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> objetos) {
  std::vector<bool> encontrados(objetos.size(), false);
  if (objetos.empty()) return encontrados;
  const TObjetoGestion& modelo = *objetos.front();
  if (!modelo.TieneTabla())
    throw std::logic_error("Consulta - " + modelo.Identidad().nombre + ": la clase no tiene tabla");
  // Keys that cannot be stored name nothing, as Consultar finds nothing for them.
  std::vector<std::size_t> pedidos;
  std::vector<std::vector<TValorSQL>> claves;
  for (std::size_t i = 0; i < objetos.size(); ++i) {
    if (objetos[i]->ClaveFueraDeMedida()) continue;
    pedidos.push_back(i);
    claves.push_back(modelo.Declaracion().ValoresClave(*objetos[i]));
  }
  const TFilaPagina fila = modelo.FilaPagina();
  const TPaginaClaves pagina(fila.columnas, std::move(claves));
  TIBSQL filas(query.Database(), query.Transaction());
  for (const TConsulta& consulta : pagina.Consultas(fila.select, "WHERE", "")) {
    consulta.Ejecutar(filas);
    for (; !filas.Eof(); filas.Next())
      for (const int d : pagina.Duenos(filas)) {
        const std::size_t i = pedidos[static_cast<std::size_t>(d)];
        if (encontrados[i]) continue;
        encontrados[i] = true;
        objetos[i]->LeerDeDataSet(filas);
      }
    filas.Close();
  }
  std::vector<TObjetoGestion*> leidos;
  for (std::size_t i = 0; i < objetos.size(); ++i)
    if (encontrados[i]) leidos.push_back(objetos[i]);
  if (!leidos.empty()) objetos.front()->TrasConsultarPagina(query, leidos);
  for (TObjetoGestion* o : leidos) o->MarcarCargado();
  return encontrados;
}

TObjetoGestion::TFilaPagina TObjetoGestion::FilaPagina() const {
  TFilaPagina fila{"SELECT * FROM " + Identidad().tabla + " ", {}};
  const int variante = Declaracion().Variante(kVariantePrincipal);
  for (const TColumna* c : Declaracion().ColumnasClave()) fila.columnas.push_back(c->NombreEn(variante));
  return fila;
}

void TObjetoGestion::TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) {
  for (TObjetoGestion* o : encontrados) o->TrasConsultar(query);
}
