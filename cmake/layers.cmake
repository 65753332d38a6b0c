# Holds the layers apart at compile time. Allegro's, OpenGL's, X's, ENet's, miniupnpc's,
# libnatpmp's and libnice's STUN headers all sit in the compiler's own include folders, so a
# layer that must not use one could include it all the same: keep_out_of_layer(TARGET
# GROUP...) puts a folder of stand-ins for each group's headers ahead of them for that
# target alone, and a stand-in stops the build with a message naming the layer and the
# header.
set(LAYER_HEADERS_ALLEGRO allegro.h alleggl.h xalleg.h allegro/platform/aintunix.h)
set(LAYER_HEADERS_GL GL/gl.h GL/glu.h GL/glut.h GL/freeglut.h GL/glx.h GL/glext.h)
set(LAYER_HEADERS_X11 X11/Xlib.h X11/Xutil.h X11/Xatom.h X11/extensions/Xrandr.h X11/extensions/XTest.h)
set(LAYER_HEADERS_ENET enet/enet.h)
set(LAYER_HEADERS_UPNP miniupnpc/miniupnpc.h miniupnpc/upnpcommands.h natpmp.h)
set(LAYER_HEADERS_STUN stun/stunagent.h stun/usages/bind.h)

function(keep_out_of_layer target)
  set(folder ${CMAKE_BINARY_DIR}/layer_guard/${target})
  foreach(group ${ARGN})
    foreach(header ${LAYER_HEADERS_${group}})
      file(WRITE ${folder}/${header}
        "#error \"the ${target} layer must not include <${header}>: that library belongs to another layer\"\n")
    endforeach()
  endforeach()
  target_include_directories(${target} BEFORE PRIVATE ${folder})
endfunction()
