# fish completion for kolvar-cli

function __kolvar_cli_pairs
    kolvar-cli pairs --json 2>/dev/null | string match -ra '"name":"[^"]*"' | string replace -r '"name":"(.*)"' '$1'
end

set -l commands preview sync pairs daemon help
complete -c kolvar-cli -f
complete -c kolvar-cli -n "not __fish_seen_subcommand_from $commands" -a preview -d 'show what a sync would change'
complete -c kolvar-cli -n "not __fish_seen_subcommand_from $commands" -a sync -d 'sync two folders or a stored pair'
complete -c kolvar-cli -n "not __fish_seen_subcommand_from $commands" -a pairs -d 'list, add, change, remove, show stored pairs'
complete -c kolvar-cli -n "not __fish_seen_subcommand_from $commands" -a daemon -d 'run watchers and schedules'
complete -c kolvar-cli -n "not __fish_seen_subcommand_from $commands" -a help -d 'show the usage'
complete -c kolvar-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'print the version'

complete -c kolvar-cli -n "__fish_seen_subcommand_from preview sync" -F
complete -c kolvar-cli -n "__fish_seen_subcommand_from preview sync pairs" -l mode -xa 'mirror update twoWay two-way'
complete -c kolvar-cli -n "__fish_seen_subcommand_from preview sync pairs" -l exclude -x -d 'a pattern to leave out'
complete -c kolvar-cli -n "__fish_seen_subcommand_from preview sync" -l no-default-excludes
complete -c kolvar-cli -n "__fish_seen_subcommand_from preview sync" -l baseline -r
complete -c kolvar-cli -n "__fish_seen_subcommand_from preview sync" -l mkdir -d 'make a missing RIGHT in a folder that exists'
complete -c kolvar-cli -n "__fish_seen_subcommand_from preview sync pairs" -l no-trash -d 'delete removed items at once'
complete -c kolvar-cli -n "__fish_seen_subcommand_from preview sync pairs daemon" -l json -d 'machine-readable output'
complete -c kolvar-cli -n "__fish_seen_subcommand_from sync" -l pair -xa '(__kolvar_cli_pairs)'
complete -c kolvar-cli -n "__fish_seen_subcommand_from sync" -s n -l dry-run -d 'only show what would change'
complete -c kolvar-cli -n "__fish_seen_subcommand_from sync" -s y -l yes -d 'go ahead with many removals'

complete -c kolvar-cli -n "__fish_seen_subcommand_from help; and not __fish_seen_subcommand_from preview sync pairs daemon" -a "preview sync pairs daemon help"

set -l pair_commands add set remove show
complete -c kolvar-cli -n "__fish_seen_subcommand_from pairs; and not __fish_seen_subcommand_from $pair_commands" -a "$pair_commands"
complete -c kolvar-cli -n "__fish_seen_subcommand_from set remove show" -a '(__kolvar_cli_pairs)'
complete -c kolvar-cli -n "__fish_seen_subcommand_from add" -F
complete -c kolvar-cli -n "__fish_seen_subcommand_from add set" -l watch
complete -c kolvar-cli -n "__fish_seen_subcommand_from add set" -l schedule -xa 'never 15min hourly daily'
complete -c kolvar-cli -n "__fish_seen_subcommand_from set" -l no-watch
complete -c kolvar-cli -n "__fish_seen_subcommand_from set" -l trash
complete -c kolvar-cli -n "__fish_seen_subcommand_from set" -l name -x
complete -c kolvar-cli -n "__fish_seen_subcommand_from set" -l left -xa '(__fish_complete_directories)'
complete -c kolvar-cli -n "__fish_seen_subcommand_from set" -l right -xa '(__fish_complete_directories)'
complete -c kolvar-cli -n "__fish_seen_subcommand_from set" -l no-exclude -x
