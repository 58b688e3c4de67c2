// Requests through a real proxy on 127.0.0.1, chosen from the environment; the hosts that
// go direct; and what the user reads when the proxy is at fault.
#include <gtest/gtest.h>

#include "apoyo/entorno_proxy.h"
#include "apoyo/pedir_http.h"
#include "apoyo/proxy_prueba.h"
#include "apoyo/servidor_prueba.h"
#include "plataforma/linux/http_curl.h"
#include "plataforma/linux/proxy.h"

using namespace orvo;
using namespace orvo::prueba;

TEST(Proxy, ListaDeHostsSinProxy) {
  EXPECT_TRUE(sinProxy("127.0.0.1", "localhost, 127.0.0.1"));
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
}

// The whole program's feed and download through the environment's proxy are in
// tests/programa; here, the hosts that go direct, and each fault of the proxy named.
TEST(Proxy, ElDelEntornoSalvoLosHostsQueVanDirectoYSusFallosLoNombran) {
  ServidorPrueba s;
  s.publicar("/uno", {.datos = "uno"});
  HttpCurl http;
  ProxyPrueba proxy;
  for (const auto& valores :
       {Variables{{"http_proxy", proxy.url()}, {"no_proxy", "localhost,10.0.0.0/8"}},
        Variables{{"http_proxy", proxy.url()}, {"NO_PROXY", "127.0.0.0/8"}}, Variables{}}) {
    EntornoProxy entorno(valores);
    EXPECT_EQ(pedirYEsperar(http, {.url = s.base() + "uno"}).cuerpo, "uno");
  }
  EXPECT_EQ(proxy.pedidas(), (std::vector<std::string>{"GET " + s.base() + "uno"}));
  EXPECT_EQ(s.peticiones().size(), 3u);
  auto fallo = [&](const std::string& url) {
    auto r = pedirYEsperar(http, {.url = url});
    EXPECT_FALSE(r.estado);
    return r.error.value_or("(sin error)");
  };
  // Nothing listens on port 1; the other name does not resolve.
  for (auto [proxy, error] : {std::pair{"127.0.0.1:1", "no pude conectarme al proxy de la red "},
                              {"proxy.invalid:3128", "no encontré el proxy de la red "}}) {
    EntornoProxy entorno(Variables{{"http_proxy", std::string("http://") + proxy}});
    EXPECT_EQ(fallo("http://servidor.example/x"),
              error + std::string(proxy) +
                  ". Revisa los ajustes de proxy del sistema o las variables http_proxy y "
                  "https_proxy.");
  }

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
  EXPECT_EQ(proxy.pedidas(),
            (std::vector<std::string>{"GET " + s.base() + "uno", "CONNECT servidor.example:443",
                                      "CONNECT servidor.example:443"}));
}
