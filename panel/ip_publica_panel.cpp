/*
 * Runs the echo query on a member thread, with FEnCurso as the gate that turns away a second call
 * until the worker clears it as its last step.
 */
#include "panel/ip_publica_panel.h"

#include "platform/net/http_client.h"
#include "service/ip_publica.h"
#include "service/tavenor_server_data.h"

TIPPublicaPanel::~TIPPublicaPanel() {
  if (FHilo.joinable()) FHilo.join();
}

void TIPPublicaPanel::Lanzar(std::function<void(const std::string& ip)> mostrar) {
  if (FEnCurso) return;
  const TAjustesNoIp ajustes = LeerAjustesNoIp(FDatos.IniServicio());
  if (ajustes.UrlServicioIP.empty()) return;
  // A finished thread stays joinable, and assigning over a joinable std::thread would end the
  // program.
  if (FHilo.joinable()) FHilo.join();
  FEnCurso = true;
  FHilo = std::thread([this, ajustes, mostrar = std::move(mostrar)] {
    try {
      auto [eco, ip] = ConsultarEcoIP(THttpClient(AjustesRedNoIp(ajustes)), ajustes.UrlServicioIP);
      if (eco == TEcoIP::Direccion) {
        FDatos.IPPublica = ip;
        mostrar(ip);
      } else if (eco == TEcoIP::SinDireccion) {
        FDatos.IPPublica.clear();
      }
    } catch (...) {
    }
    FEnCurso = false;
  });
}
