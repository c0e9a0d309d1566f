// TObjetoGestion::ConsultarPagina: the load of many objects of one class in a
// few statements instead of one Consultar each.
#include <cstddef>
#include <stdexcept>

#include "business/core/objeto_gestion.h"
#include "business/core/pagina_claves.h"

// Answers one flag per object, in the order given. All the objects must be of one class, since the
// first supplies the select, the key columns and the name used in errors.
std::vector<bool> TObjetoGestion::ConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> objetos) {
  std::vector<bool> encontrados(objetos.size(), false);
  if (objetos.empty()) return encontrados;
  const TObjetoGestion& modelo = *objetos.front();
  // Keys that cannot be stored name nothing, as Consultar finds nothing for them.
  std::vector<std::size_t> pedidos;
  std::vector<std::vector<TValorSQL>> claves;
  for (std::size_t i = 0; i < objetos.size(); ++i) {
    if (objetos[i]->ClaveFueraDeMedida()) continue;
    pedidos.push_back(i);
    claves.push_back(objetos[i]->ClavePagina());
  }
  const TFilaPagina fila = modelo.FilaPagina(query);
  const TPaginaClaves pagina(fila.columnas, std::move(claves), fila.campos);
  TIBSQL filas(query.Database(), query.Transaction());
  for (const TConsulta& consulta : pagina.Consultas(fila.select, "WHERE", fila.orden)) {
    consulta.Ejecutar(filas);
    while (!filas.Eof()) {
      const std::vector<int> duenos = pagina.Duenos(filas);
      bool movida = false;
      for (const int d : duenos) {
        // Owners are numbered among the keys kept, so pedidos turns them back into positions: with
        // object 1 of three left out, pedidos is {0, 2} and owner 1 is object 2.
        const std::size_t i = pedidos[static_cast<std::size_t>(d)];
        if (encontrados[i]) continue;
        // The object that moved the cursor has used up the row, so another object with the same
        // key has nothing left to read.
        if (movida)
          throw std::logic_error("Consulta - " + modelo.Identidad().nombre + ": una clave repetida en la página");
        encontrados[i] = true;
        movida = objetos[i]->LeerDePagina(filas);
      }
      // True from LeerDePagina means the cursor already stands past the object's rows; another
      // Next would skip a row not yet matched.
      if (!movida) filas.Next();
    }
    filas.Close();
  }
  for (std::size_t i = 0; i < objetos.size(); ++i)
    if (!encontrados[i]) objetos[i]->NoEncontradoEnPagina();
  std::vector<TObjetoGestion*> leidos;
  for (std::size_t i = 0; i < objetos.size(); ++i)
    if (encontrados[i]) leidos.push_back(objetos[i]);
  // Called on the first object even when that one was not found, so an override must work from the
  // list it receives. Marking follows, so an exception here leaves this loop's marks unset.
  if (!leidos.empty()) objetos.front()->TrasConsultarPagina(query, leidos);
  for (TObjetoGestion* o : leidos) o->MarcarCargado();
  return encontrados;
}

TObjetoGestion::TFilaPagina TObjetoGestion::FilaPagina() const {
  if (!TieneTabla()) throw std::logic_error("Consulta - " + Identidad().nombre + ": la clase no tiene tabla");
  TFilaPagina fila{"SELECT * FROM " + Identidad().tabla + " ", {}};
  const int variante = Declaracion().Variante(kVariantePrincipal);
  for (const TColumna* c : Declaracion().ColumnasClave()) fila.columnas.push_back(c->NombreEn(variante));
  return fila;
}

TObjetoGestion::TFilaPagina TObjetoGestion::FilaPagina(TIBQuery&) const { return FilaPagina(); }

std::vector<TValorSQL> TObjetoGestion::ClavePagina() const { return Declaracion().ValoresClave(*this); }

// This default takes one row and leaves the advance to ConsultarPagina.
bool TObjetoGestion::LeerDePagina(TIBSQL& filas) {
  LeerDeDataSet(filas);
  return false;
}

void TObjetoGestion::TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) {
  for (TObjetoGestion* o : encontrados) o->TrasConsultar(query);
}
