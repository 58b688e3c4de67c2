// Requests and downloads through a real proxy on 127.0.0.1, chosen from the environment;
// the hosts that go direct; and what the user reads when the proxy is at fault.
#include <gtest/gtest.h>

#include "apoyo/carpeta_temporal.h"
#include "apoyo/entorno_proxy.h"
#include "apoyo/pedir_http.h"
#include "apoyo/proxy_prueba.h"
#include "apoyo/servidor_prueba.h"
#include "plataforma/linux/http_curl.h"
#include "plataforma/linux/proxy.h"

using namespace orvo;
using namespace orvo::prueba;

namespace {

PeticionHttp get(const std::string& url) {
  PeticionHttp p;
  p.url = url;
  p.espera = 10;
  return p;
}

const std::string kRevisaProxy =
    ". Revisa los ajustes de proxy del sistema o las variables http_proxy y https_proxy.";

}  // namespace

TEST(Proxy, PeticionYDescargaPasanPorElProxyDelEntorno) {
  ServidorPrueba s;
  s.alAccion("feed", [](const PeticionRecibida& p) { return RespuestaPrueba{200, p.cuerpo}; });
  std::string zip(300'000, '\0');
  for (size_t i = 0; i < zip.size(); ++i) zip[i] = static_cast<char>(i * 7919 % 251);
  s.publicar("/uno.zip", {.datos = zip});
  ProxyPrueba proxy;
  CarpetaTemporal t;
  HttpCurl http;
  {
    EntornoProxy entorno(
        Variables{{"http_proxy", proxy.url()}, {"no_proxy", "localhost,10.0.0.0/8"}});
    PeticionHttp feed = get(s.base() + "api.php?a=feed");
    feed.metodo = "POST";
    feed.cuerpo = R"({"equipo":"E"})";
    auto r = pedirYEsperar(http, feed);
    EXPECT_EQ(r.estado, 200) << r.error.value_or("");
    EXPECT_EQ(r.cuerpo, R"({"equipo":"E"})");
    r = pedirYEsperar(http, get(s.base() + "uno.zip"), t / "uno.zip");
    EXPECT_EQ(r.estado, 200) << r.error.value_or("");
    EXPECT_EQ(leer(t / "uno.zip"), zip);
  }
  EXPECT_EQ(proxy.pedidas(), (std::vector<std::string>{"POST " + s.base() + "api.php?a=feed",
                                                       "GET " + s.base() + "uno.zip"}));

  // A host no_proxy names goes direct; so does everything once the variables are gone.
  for (const auto& valores :
       {Variables{{"http_proxy", proxy.url()}, {"NO_PROXY", "127.0.0.0/8"}}, Variables{}}) {
    EntornoProxy entorno(valores);
    EXPECT_EQ(pedirYEsperar(http, get(s.base() + "uno.zip"), t / "otra.zip").estado, 200);
  }
  EXPECT_EQ(proxy.pedidas().size(), 2u);
  EXPECT_EQ(s.peticiones().size(), 4u);
}

TEST(Proxy, ListaDeHostsSinProxy) {
  EXPECT_TRUE(sinProxy("127.0.0.1", "localhost, 127.0.0.1"));
  EXPECT_TRUE(sinProxy("127.3.4.5", "127.0.0.0/8"));
  EXPECT_FALSE(sinProxy("128.0.0.1", "127.0.0.0/8"));
  EXPECT_TRUE(sinProxy("10.1.2.3", "10.1.2.0/23"));
  EXPECT_FALSE(sinProxy("10.1.4.3", "10.1.2.0/23"));
  EXPECT_TRUE(sinProxy("[::1]", "::1"));
  EXPECT_TRUE(sinProxy("fd00::5", "fd00::/8"));
  EXPECT_FALSE(sinProxy("::ffff:7f00:1", "127.0.0.1"));
  EXPECT_TRUE(sinProxy("api.Orvo.example.", "orvo.example"));
  EXPECT_TRUE(sinProxy("api.orvo.example", ".orvo.example"));
  EXPECT_FALSE(sinProxy("notorvo.example", "orvo.example"));
  EXPECT_FALSE(sinProxy("orvo.example", "api.orvo.example"));
  EXPECT_TRUE(sinProxy("cualquiera", "*"));
  EXPECT_FALSE(sinProxy("cualquiera", ", ,"));
  EXPECT_FALSE(sinProxy("10.0.0.1", "10.0.0.0/x"));

  EXPECT_EQ(nombreDeProxy("http://usuario:secreto@proxy.example:3128/"), "proxy.example:3128");
  EXPECT_EQ(nombreDeProxy("127.0.0.1:8080"), "127.0.0.1:8080");
  EXPECT_EQ(nombreDeProxy("socks5h://p"), "p");
}

TEST(Proxy, FallosDelProxyLoNombran) {
  ServidorPrueba s;
  s.alRuta("/x", [](const PeticionRecibida&) { return RespuestaPrueba{200, "x"}; });
  HttpCurl http;
  auto fallo = [&](const std::string& url) {
    auto r = pedirYEsperar(http, get(url));
    EXPECT_FALSE(r.estado);
    return r.error.value_or("(sin error)");
  };
  std::string cerrado;
  {
    ProxyPrueba efimero;
    cerrado = efimero.url();
  }
  {
    EntornoProxy entorno(Variables{{"http_proxy", cerrado}});
    EXPECT_EQ(fallo(s.base() + "x"),
              "no pude conectarme al proxy de la red " + cerrado.substr(7) + kRevisaProxy);
  }
  {
    EntornoProxy entorno(Variables{{"http_proxy", "http://proxy.invalid:3128"}});
    EXPECT_EQ(fallo(s.base() + "x"),
              "no encontré el proxy de la red proxy.invalid:3128" + kRevisaProxy);
  }

  ProxyPrueba proxy;
  EntornoProxy entorno(Variables{{"http_proxy", proxy.url()}, {"https_proxy", proxy.url()}});
  // For https the proxy must open a tunnel; its refusal is the proxy's, not the server's.
  proxy.rechazarCon(403);
  EXPECT_EQ(fallo("https://servidor.example/feed"),
            "el proxy de la red no dejó pasar la conexión (403). Pide a quien administra la red "
            "que permita llegar a este servidor.");
  proxy.rechazarCon(407);
  EXPECT_EQ(fallo("https://servidor.example/feed"),
            "el proxy de la red pide usuario y contraseña (407). Escríbelos en la dirección del "
            "proxy, en los ajustes del sistema o en https_proxy.");
  // Plain http: the proxy's answer is the answer, its status what the user sees.
  EXPECT_EQ(pedirYEsperar(http, get(s.base() + "x")).estado, 407);
  EXPECT_TRUE(s.peticiones().empty());
  EXPECT_EQ(proxy.pedidas(),
            (std::vector<std::string>{"CONNECT servidor.example:443",
                                      "CONNECT servidor.example:443", "GET " + s.base() + "x"}));
}
