# Each library's include root holds its own folder only, as a link back to the
# sources, and it reaches the folders of the libraries it links through theirs:
# "text/codepage.h" resolves in every library, "app/pane.h" only where the
# window's library is linked, so an include of a higher layer fails to build.
function(vorlix_layer target)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${PROJECT_BINARY_DIR}/include/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# A library of the product: its folder's include root, the shared warnings and
# the strict strings.
function(vorlix_library target)
    add_library(${target} STATIC)
    vorlix_layer(${target})
    target_link_libraries(${target} PRIVATE vorlix_strict)
endfunction()
